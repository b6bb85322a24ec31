import { createStore } from 'zustand/vanilla';

import { updater, type UpdateOfferInfo } from '../shell';
import { errorMessage } from './errors';
import { flushSettingsSave, SettingsStore } from './settingsStore';
import { DialogStore } from './stores';

// Whether Quarn is up to date, and the install of a newer version. Checks
// made by the schedule are silent; installing always waits for a click.

export type UpdateStatus = 'idle' | 'checking' | 'available' | 'current' | 'downloading' | 'installing' | 'error';

export type UpdateOffer = UpdateOfferInfo;

interface UpdaterState {
  status: UpdateStatus;
  update: UpdateOffer | null;
  progress: number | null;
  error: string | null;
  lastChecked: number | null;
  // The check under way, which a second caller joins.
  running: Promise<void> | null;
  scheduleStarted: boolean;
  // The schedule opens the dialog by itself once per page load.
  dialogOpenedByItself: boolean;
}

export const UpdaterStore = createStore<UpdaterState>()(() => ({
  status: 'idle',
  update: null,
  progress: null,
  error: null,
  lastChecked: null,
  running: null,
  scheduleStarted: false,
  dialogOpenedByItself: false,
}));

const CHECK_TIMEOUT_MS = 20_000;
const FIRST_CHECK_MS = 4000;
const CHECK_EVERY_MS = 21_600_000;

const busy = (status: UpdateStatus) => status === 'downloading' || status === 'installing';

// At most one check runs: a second caller gets the running one, silent or
// not as it began.
export function checkForUpdate(silent = false): Promise<void> {
  const { running, status } = UpdaterStore.getState();
  if (running) return running;
  if (busy(status)) return Promise.resolve();
  if (!silent) UpdaterStore.setState({ status: 'checking', error: null });
  const check = (async () => {
    try {
      const offer = await updater.check(CHECK_TIMEOUT_MS);
      // An install begun meanwhile keeps its own state.
      if (busy(UpdaterStore.getState().status)) UpdaterStore.setState({ lastChecked: Date.now() });
      else
        UpdaterStore.setState({
          status: offer ? 'available' : 'current',
          update: offer ?? null,
          error: null,
          lastChecked: Date.now(),
        });
    } catch (e) {
      if (silent || busy(UpdaterStore.getState().status)) UpdaterStore.setState({ lastChecked: Date.now() });
      else UpdaterStore.setState({ status: 'error', error: errorMessage(e), lastChecked: Date.now() });
    } finally {
      UpdaterStore.setState({ running: null });
    }
  })();
  UpdaterStore.setState({ running: check });
  return check;
}

// Downloads, checks and installs the offer; on success the program starts
// again and this page goes with it.
export async function installUpdate(): Promise<void> {
  const offer = UpdaterStore.getState().update;
  if (!offer) return;
  UpdaterStore.setState({ status: 'downloading', progress: null, error: null });
  let total = 0;
  let received = 0;
  try {
    // The restart fires no pagehide: an edit still waiting for its save
    // would be lost.
    await flushSettingsSave();
    await updater.downloadAndInstall(offer.handle, (e) => {
      if (e.event === 'Started') total = e.data.contentLength ?? 0;
      else if (e.event === 'Progress') {
        received += e.data.chunkLength;
        UpdaterStore.setState({ progress: total !== 0 ? Math.min(1, received / total) : null });
      } else UpdaterStore.setState({ status: 'installing', progress: 1 });
    });
  } catch (e) {
    UpdaterStore.setState({ status: 'error', error: errorMessage(e) });
  }
}

async function scheduledCheck(): Promise<void> {
  // Settings not loaded yet, or without the key, count as on.
  if (SettingsStore.getState().settings?.checkUpdates === false) return;
  await checkForUpdate(true);
  const { status, dialogOpenedByItself } = UpdaterStore.getState();
  if (status === 'available' && !dialogOpenedByItself) {
    UpdaterStore.setState({ dialogOpenedByItself: true });
    DialogStore.getState().set({ update: true });
  }
}

// Once per page load: a silent check shortly after the start, then every
// six hours. A found update opens its dialog by itself only the first time.
export function startUpdateSchedule(): void {
  if (UpdaterStore.getState().scheduleStarted) return;
  UpdaterStore.setState({ scheduleStarted: true });
  setTimeout(() => {
    void scheduledCheck();
    setInterval(() => void scheduledCheck(), CHECK_EVERY_MS);
  }, FIRST_CHECK_MS);
}

export function updateScheduleStarted(): boolean {
  return UpdaterStore.getState().scheduleStarted;
}

// The release notes of an offer as list items.
export function releaseNoteLines(body: string | null | undefined): string[] {
  return (body ?? '')
    .split(/\r?\n/)
    .map((line) => line.replace(/^\s*[-*•]\s*/, '').trim())
    .filter((line) => line.length > 0);
}
