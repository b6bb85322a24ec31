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

// Navigation

export type PageParams = Record<string, unknown>;

export interface HistoryEntry {
  page: string;
  params: PageParams;
}

interface NavigationState {
  page: string;
  params: PageParams;
  history: HistoryEntry[];
  navigate: (page: string, params?: PageParams) => void;
  back: () => void;
}

const HISTORY_KEPT = 20;

export const NavigationStore = createStore<NavigationState>()((set, get) => ({
  page: 'home',
  params: {},
  history: [],
  navigate: (page, params = {}) => {
    const { page: current, params: currentParams, history } = get();
    if (page === current && JSON.stringify(params) === JSON.stringify(currentParams)) return;
    set({ page, params, history: [...history.slice(-HISTORY_KEPT), { page: current, params: currentParams }] });
  },
  back: () => {
    const history = get().history;
    const last = history[history.length - 1];
    if (!last) set({ page: 'home', params: {} });
    else set({ page: last.page, params: last.params, history: history.slice(0, -1) });
  },
}));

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

export const LOG_LINES_KEPT = 5000;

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
    set({ lines: { ...all, [instanceId]: joined.length > LOG_LINES_KEPT ? joined.slice(-LOG_LINES_KEPT) : joined } });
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
