import { vi } from 'vitest';
import type { StoreApi } from 'zustand/vanilla';

import { EventBridgeStore } from './events';
import { resetFake } from './fakeShell';
import { NavigationStore } from './navigation';
import { SettingsStore } from './settingsStore';
import {
  AccountsStore,
  ContentRevision,
  DialogStore,
  GameLogStore,
  InstancesStore,
  MemoriesRevision,
  TasksStore,
} from './stores';
import { ToastStore } from './toastStore';
import { UpdaterStore } from './updater';

// Each store back to the state it was made with.
const resetting = <S,>(store: StoreApi<S>) => () => store.setState(store.getInitialState(), true);

const RESETS = [
  resetting(AccountsStore),
  resetting(ContentRevision),
  resetting(DialogStore),
  resetting(EventBridgeStore),
  resetting(GameLogStore),
  resetting(InstancesStore),
  resetting(MemoriesRevision),
  resetting(NavigationStore),
  resetting(SettingsStore),
  resetting(TasksStore),
  resetting(ToastStore),
  resetting(UpdaterStore),
];

// Every store as a page load finds it, over an emptied fake shell and on
// fake timers: where each test of the stores starts (test files mock
// '../shell' with './fakeShell').
export function resetStores(): void {
  vi.useFakeTimers();
  resetFake();
  for (const reset of RESETS) reset();
}
