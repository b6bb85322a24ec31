import {
  AccountsStore,
  InstancesStore,
  NavigationStore,
  SettingsStore,
  api,
  errorMessage,
  parseError,
  setIdleWatcher,
  startEventBridge,
  type Route,
} from '../store';
import { idleWatcher } from './idle';
import { StartupPages } from './pages';

export type StepStatus = 'pending' | 'running' | 'done' | 'warn' | 'error';
export interface StepState {
  status: StepStatus;
  detail?: string;
}

export const BootSteps = [
  'Loading your settings',
  'Checking your account',
  'Verifying installations',
  'Syncing the Minecraft version list',
] as const;

export const MIN_BOOT_MS = 900;
export const BOOT_FADE_MS = 250;

export interface BootRun {
  // Tells the screen about one step; never called once the run is abandoned.
  step(index: number, state: StepState): void;
  abandoned(): boolean;
}

export type BootResult = { ok: true } | { ok: false; message: string };

// Steps 1 and 3 are needed to show anything; the account and the version list
// only warn, so an offline start still reaches the pages.
export async function runBoot(run: BootRun): Promise<BootResult | null> {
  let current = 0;
  const begin = (i: number) => {
    current = i;
    run.step(i, { status: 'running' });
  };
  try {
    begin(0);
    await SettingsStore.getState().load();
    if (run.abandoned()) return null;
    setIdleWatcher(idleWatcher);
    await startEventBridge();
    if (run.abandoned()) return null;
    run.step(0, { status: 'done' });

    begin(1);
    run.step(1, await checkAccount());
    if (run.abandoned()) return null;

    begin(2);
    await InstancesStore.getState().refresh();
    if (run.abandoned()) return null;
    const n = InstancesStore.getState().instances.length;
    run.step(2, { status: 'done', detail: n === 0 ? 'No instances yet' : `${n} ${n === 1 ? 'instance' : 'instances'} ready` });

    begin(3);
    run.step(3, await checkLatestRelease());
    if (run.abandoned()) return null;
  } catch (e) {
    if (run.abandoned()) return null;
    run.step(current, { status: 'error' });
    return { ok: false, message: errorMessage(e) };
  }
  openStartupPage();
  return { ok: true };
}

async function checkAccount(): Promise<StepState> {
  try {
    await AccountsStore.getState().refresh();
    const account = await api.checkActiveAccount();
    return account
      ? { status: 'done', detail: `Signed in as ${account.name}` }
      : { status: 'warn', detail: 'Not signed in — you can sign in later' };
  } catch (e) {
    return { status: 'warn', detail: parseError(e).message };
  }
}

async function checkLatestRelease(): Promise<StepState> {
  try {
    const latest = await api.latestRelease();
    return { status: 'done', detail: `Latest release: ${latest}` };
  } catch {
    return { status: 'warn', detail: 'Offline — using cached data' };
  }
}

// The first page comes from the settings, without a history entry.
function openStartupPage(): void {
  const named = SettingsStore.getState().settings?.startupPage;
  const page = StartupPages.find((p) => p === named);
  if (!page) return;
  const first: Route = { page, params: {} };
  NavigationStore.setState(first);
}

export function readyDelay(elapsedMs: number): number {
  return Math.max(0, MIN_BOOT_MS - elapsedMs) + BOOT_FADE_MS;
}
