import { createStore, type StoreApi } from 'zustand/vanilla';

import { api } from './api';
import { SettingsStore } from './settingsStore';
import type {
  Account,
  GameExited,
  GameLogLine,
  InstallPlan,
  InstanceView,
  RunningInstance,
  Settings,
  TaskInfo,
} from './types';

export { createStore };

// Outside React: hears only changes of the selected value (compared with
// Object.is), with the new and the previous value.
export function subscribeSelected<S, T>(
  store: StoreApi<S>,
  selector: (state: S) => T,
  listener: (value: T, previous: T) => void,
): () => void {
  let current = selector(store.getState());
  return store.subscribe((state) => {
    const next = selector(state);
    if (Object.is(next, current)) return;
    const previous = current;
    current = next;
    listener(next, previous);
  });
}

// Instances and running games

interface InstancesState {
  instances: InstanceView[];
  loaded: boolean;
  running: Record<string, RunningInstance>;
  refresh: () => Promise<InstanceView[]>;
  setRunning: (rows: RunningInstance[]) => void;
}

export const InstancesStore = createStore<InstancesState>()((set) => ({
  instances: [],
  loaded: false,
  running: {},
  refresh: async () => {
    const instances = await api.listInstances();
    set({ instances, loaded: true });
    return instances;
  },
  setRunning: (rows) => set({ running: Object.fromEntries(rows.map((r) => [r.instanceId, r])) }),
}));

// Without arguments it reads the stores as they are now.
export function currentInstance(
  instances: InstanceView[] = InstancesStore.getState().instances,
  settings: Settings | null = SettingsStore.getState().settings,
): InstanceView | undefined {
  const selected = settings?.selectedInstance;
  return (selected ? instances.find((i) => i.id === selected) : undefined) ?? instances[0];
}

// Accounts

interface AccountsState {
  accounts: Account[];
  loaded: boolean;
  refresh: () => Promise<Account[]>;
}

export const AccountsStore = createStore<AccountsState>()((set) => ({
  accounts: [],
  loaded: false,
  refresh: async () => {
    const accounts = await api.listAccounts();
    set({ accounts, loaded: true });
    return accounts;
  },
}));

export function currentAccount(
  accounts: Account[] = AccountsStore.getState().accounts,
  settings: Settings | null = SettingsStore.getState().settings,
): Account | undefined {
  const active = settings?.activeAccount;
  return (active ? accounts.find((a) => a.uuid === active) : undefined) ?? accounts[0];
}

// Background tasks

interface TasksState {
  tasks: Record<string, TaskInfo>;
  upsert: (task: TaskInfo) => void;
  dismiss: (id: string) => void;
}

export const TasksStore = createStore<TasksState>()((set, get) => ({
  tasks: {},
  upsert: (task) => set({ tasks: { ...get().tasks, [task.id]: task } }),
  dismiss: (id) => {
    const tasks = get().tasks;
    if (!(id in tasks)) return;
    const rest = { ...tasks };
    delete rest[id];
    set({ tasks: rest });
  },
}));

export function runningTaskFor(
  tasks: Record<string, TaskInfo> | TaskInfo[],
  instanceId: string | null | undefined,
): TaskInfo | undefined {
  if (!instanceId) return undefined;
  let best: TaskInfo | undefined;
  for (const t of Array.isArray(tasks) ? tasks : Object.values(tasks)) {
    if (t.instanceId === instanceId && t.state === 'running' && (!best || t.startedAt > best.startedAt)) best = t;
  }
  return best;
}

// Game output

// The newest lines of each game's log, within both bounds: a game that
// writes without line feeds sends lines of up to a megabyte each.
export const LOG_LINES_KEPT = 5000;
export const LOG_BYTES_KEPT = 8 * 1024 * 1024;

// A line's text and thread, in UTF-8 bytes as the launcher counted them.
export function logLineBytes(line: GameLogLine): number {
  return utf8Bytes(line.text ?? '') + utf8Bytes(line.thread ?? '');
}

function utf8Bytes(s: string): number {
  let n = s.length;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c >= 0xd800 && c < 0xdc00) {
      n += 2; // with its partner: four bytes for two units
      i++;
    } else if (c >= 0x800) n += 2;
    else if (c >= 0x80) n += 1;
  }
  return n;
}

// How many of the newest lines fit; always at least the newest one.
function keptFromEnd(lines: GameLogLine[]): number {
  let bytes = 0;
  let kept = 0;
  while (kept < lines.length && kept < LOG_LINES_KEPT) {
    bytes += logLineBytes(lines[lines.length - 1 - kept]);
    if (kept > 0 && bytes > LOG_BYTES_KEPT) break;
    kept++;
  }
  return kept;
}

interface GameLogState {
  lines: Record<string, GameLogLine[]>;
  append: (instanceId: string, lines: GameLogLine[]) => void;
  clear: (instanceId: string) => void;
}

export const GameLogStore = createStore<GameLogState>()((set, get) => ({
  lines: {},
  append: (instanceId, lines) => {
    const all = get().lines;
    const joined = [...(all[instanceId] ?? []), ...lines];
    const kept = keptFromEnd(joined);
    set({ lines: { ...all, [instanceId]: kept < joined.length ? joined.slice(-kept) : joined } });
  },
  clear: (instanceId) => set({ lines: { ...get().lines, [instanceId]: [] } }),
}));

// App-wide dialogs

export interface CreateInstancePreset {
  gameVersion?: string;
  loader?: string;
}

export interface PlanDialog {
  title: string;
  plan: InstallPlan;
}

export interface DialogValues {
  crash: GameExited | null;
  signIn: boolean;
  update: boolean;
  createInstance: boolean | CreateInstancePreset;
  plan: PlanDialog | null;
}

interface DialogState extends DialogValues {
  set: (partial: Partial<DialogValues>) => void;
}

export const DialogStore = createStore<DialogState>()((set) => ({
  crash: null,
  signIn: false,
  update: false,
  createInstance: false,
  plan: null,
  set: (partial) => set(partial),
}));

// Change counters that pages watch to re-read their data

interface RevisionState {
  v: number;
  bump: () => void;
}

const revision = () => createStore<RevisionState>()((set, get) => ({ v: 0, bump: () => set({ v: get().v + 1 }) }));

export const ContentRevision = revision();
export const MemoriesRevision = revision();
