import { createStore } from 'zustand/vanilla';

import { appWindow, listen, type EventName } from '../shell';

import { api } from './api';
import { formatDuration } from './format';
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
import { toast } from './toastStore';
import type { Account, Events, GameExited, GameStarted, Memory, TaskInfo } from './types';

// The frame's idle detection, handed in by the frame so this chunk does not
// depend on it: started with the bridge, re-evaluated when the running games
// change, the page's visibility changes or the window is resized.
export interface IdleWatcher {
  start: () => void;
  evaluate: (minimized?: boolean) => void;
}

interface EventBridgeState {
  // Memories saved during each instance's session, announced when it ends.
  pendingMemories: ReadonlyMap<string, Memory[]>;
  idleWatcher: IdleWatcher | null;
  idleStarted: boolean;
  // The listeners are registered once per run; `started` is the start under
  // way or done, dropped after a failed load so that the next call loads again.
  listenersRegistered: boolean;
  started: Promise<void> | null;
}

export const EventBridgeStore = createStore<EventBridgeState>()(() => ({
  pendingMemories: new Map(),
  idleWatcher: null,
  idleStarted: false,
  listenersRegistered: false,
  started: null,
}));

const bridge = () => EventBridgeStore.getState();
const idleWatcher = () => bridge().idleWatcher;

export function setIdleWatcher(watcher: IdleWatcher | null): void {
  EventBridgeStore.setState({ idleWatcher: watcher, idleStarted: false });
  if (watcher && bridge().listenersRegistered) startIdle();
}

function startIdle(): void {
  const { idleWatcher: watcher, idleStarted } = bridge();
  if (!watcher || idleStarted) return;
  EventBridgeStore.setState({ idleStarted: true });
  watcher.start();
}

const DONE_DISMISS_MS = 6000;
const CANCELLED_DISMISS_MS = 2500;
const REFRESH_ON_DONE = new Set(['install', 'modpack', 'content', 'copy']);
const TOAST_ON_DONE = new Set(['install', 'modpack', 'content', 'java', 'export', 'copy']);

export function taskDoneText(task: Pick<TaskInfo, 'kind' | 'title'>): string {
  const title = task.title ?? '';
  switch (task.kind) {
    case 'install':
      return title.replace(/^Installing/, 'Installed').replace(/^Repairing/, 'Repaired');
    case 'modpack':
      return title.replace(/^(Installing|Importing)/, 'Ready:');
    case 'content':
      return title.replace(/^Installing/, 'Installed');
    case 'export':
      return 'Modpack exported';
    case 'copy':
      return title.startsWith('Importing') ? title.replace(/^Importing/, 'Imported') : 'Instance duplicated';
    default:
      return `${title} — done`;
  }
}

// Missing notification settings count as on.
function notify(key: 'downloads' | 'crashes'): boolean {
  return SettingsStore.getState().settings?.notifications?.[key] !== false;
}

const quietly = (p: Promise<unknown>) => {
  p.catch(() => {});
};

export async function refreshRunning(): Promise<void> {
  const rows = await api.runningInstances();
  InstancesStore.getState().setRunning(rows);
  idleWatcher()?.evaluate();
}

function onTask(task: TaskInfo): void {
  if (!task?.id) return;
  const tasks = TasksStore.getState();
  tasks.upsert(task);
  if (task.state === 'done') {
    if (REFRESH_ON_DONE.has(task.kind)) quietly(InstancesStore.getState().refresh());
    if (TOAST_ON_DONE.has(task.kind) && notify('downloads')) toast.success(taskDoneText(task));
    setTimeout(() => TasksStore.getState().dismiss(task.id), DONE_DISMISS_MS);
  } else if (task.state === 'failed') {
    if (task.kind !== 'launch') toast.error(`${task.title} failed`, task.error || undefined);
  } else if (task.state === 'cancelled') {
    setTimeout(() => TasksStore.getState().dismiss(task.id), CANCELLED_DISMISS_MS);
  }
}

function onGameStarted(started: GameStarted): void {
  if (started?.instanceId) GameLogStore.getState().clear(started.instanceId);
  quietly(refreshRunning());
  quietly(InstancesStore.getState().refresh());
}

function onGameExited(payload: GameExited): void {
  const exit = payload ?? ({} as GameExited);
  quietly(refreshRunning());
  quietly(InstancesStore.getState().refresh());
  const pending = new Map(bridge().pendingMemories);
  const memories = pending.get(exit.instanceId) ?? [];
  pending.delete(exit.instanceId);
  EventBridgeStore.setState({ pendingMemories: pending });
  if (exit.crashed) {
    if (notify('crashes')) DialogStore.getState().set({ crash: exit });
    return;
  }
  if (memories.length > 0) {
    const n = memories.length;
    toast.success(
      n === 1 ? 'A new memory' : `${n} new memories`,
      n === 1 ? memories[0].title : `${memories[0].title} and ${n - 1} more`,
      { action: { label: 'View', run: () => NavigationStore.getState().navigate('memories') } },
    );
    return;
  }
  if (!exit.killed && (exit.playedSecs ?? 0) > 60)
    toast.info('Thanks for playing', `Session length: ${formatDuration(exit.playedSecs)}`);
}

async function onSignedIn(account: Account): Promise<void> {
  await AccountsStore.getState().refresh().catch(() => {});
  await SettingsStore.getState().load().catch(() => {});
  DialogStore.getState().set({ signIn: false });
  toast.success(`Signed in as ${account?.name ?? ''}`);
}

function onMemoryAdded(memory: Memory): void {
  if (memory?.instanceId) {
    const pending = new Map(bridge().pendingMemories);
    pending.set(memory.instanceId, [...(pending.get(memory.instanceId) ?? []), memory]);
    EventBridgeStore.setState({ pendingMemories: pending });
  }
  MemoriesRevision.getState().bump();
}

function on<E extends EventName>(event: E, handler: (payload: Events[E]) => void | Promise<void>): Promise<unknown> {
  return listen(event, (e) => {
    const result = handler(e.payload);
    if (result) quietly(result);
  });
}

async function registerListeners(): Promise<void> {
  startIdle();
  if (typeof document !== 'undefined')
    document.addEventListener('visibilitychange', () => idleWatcher()?.evaluate());
  await appWindow.onResized(() => {
    appWindow.isMinimized().then(
      (minimized) => idleWatcher()?.evaluate(minimized),
      () => idleWatcher()?.evaluate(),
    );
  });

  await on('task://update', onTask);
  await on('game://log', (b) => {
    if (b?.instanceId) GameLogStore.getState().append(b.instanceId, b.lines ?? []);
  });
  await on('game://started', onGameStarted);
  await on('game://exited', onGameExited);
  await on('auth://success', onSignedIn);
  await on('content://changed', () => ContentRevision.getState().bump());
  await on('memory://added', onMemoryAdded);
  await on('memory://updated', () => MemoriesRevision.getState().bump());
  await on('instances://changed', () => quietly(InstancesStore.getState().refresh()));
  await on('settings://changed', (s) => SettingsStore.getState().external(s));
}

async function loadRunningAndTasks(): Promise<void> {
  await refreshRunning();
  const tasks = await api.listTasks();
  const { upsert } = TasksStore.getState();
  for (const t of tasks) upsert(t);
}

// Registers the listeners once per run, then loads the running games and
// the current tasks. After a failed load a second call loads again without
// registering twice; after a successful one it returns at once.
export function startEventBridge(): Promise<void> {
  const running = bridge().started;
  if (running) return running;
  const attempt = (async () => {
    if (!bridge().listenersRegistered) {
      EventBridgeStore.setState({ listenersRegistered: true });
      await registerListeners();
    }
    await loadRunningAndTasks();
  })();
  EventBridgeStore.setState({ started: attempt });
  attempt.catch(() => {
    if (bridge().started === attempt) EventBridgeStore.setState({ started: null });
  });
  return attempt;
}
