// Mounting screens in unit tests: a fresh root per test, commands answered
// from the fake shell's table, animations skipped.
import { MotionGlobalConfig } from 'motion/react';
import { act, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach } from 'vitest';
import { calls, clearReplies } from '../store/fakeShell';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
// The DOM stand-in cancels running animations with a rejection nobody awaits.
MotionGlobalConfig.skipAnimations = true;

export async function settle() {
  for (let i = 0; i < 5; i++) await act(() => new Promise((r) => setTimeout(r, 0)));
}

export async function click(el: Element | null | undefined) {
  if (!el) throw new Error('nothing to click');
  await act(async () => (el as HTMLElement).click());
  await settle();
}

// Registers the per-test root; call at the top of a test file.
export function perTestRoot() {
  let root: Root;
  let host: HTMLElement;
  beforeEach(() => {
    calls.length = 0;
    clearReplies();
    host = document.createElement('div');
    document.body.appendChild(host);
    root = createRoot(host);
  });
  afterEach(async () => {
    await act(async () => root.unmount());
    host.remove();
  });
  return async (node: ReactNode) => {
    await act(async () => root.render(node));
    await settle();
  };
}

// A reply the test lets through, or fails, when it likes.
export function held<T>() {
  let release!: (v: T) => void;
  let fail!: (error: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => {
    release = resolve;
    fail = reject;
  });
  return { promise, release, fail };
}
