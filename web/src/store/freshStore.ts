import { vi } from 'vitest';

import type * as Fake from './fakeShell';

// A new copy of the whole store chunk for each test, over an emptied fake
// shell (test files mock '../shell' with './fakeShell').
export async function freshStore() {
  vi.useFakeTimers();
  vi.resetModules();
  const fake = (await import('../shell')) as unknown as typeof Fake;
  fake.resetFake();
  const store = await import('./index');
  return { fake, store };
}
