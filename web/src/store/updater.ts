import { createStore } from 'zustand/vanilla';

// Self-update is not part of this build: the store keeps its shape so the
// title bar, the update dialog and the Settings rows can bind to it, and it
// stays "idle". Nothing here reaches the network or the installer.

export type UpdateStatus = 'idle' | 'checking' | 'available' | 'current' | 'downloading' | 'installing' | 'error';

export interface UpdateOffer {
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson?: unknown;
}

interface UpdaterState {
  status: UpdateStatus;
  update: UpdateOffer | null;
  progress: number | null;
  error: string | null;
  lastChecked: number | null;
}

export const UpdaterStore = createStore<UpdaterState>()(() => ({
  status: 'idle',
  update: null,
  progress: null,
  error: null,
  lastChecked: null,
}));

let running: Promise<void> | null = null;
let scheduleStarted = false;

export function checkForUpdate(silent = false): Promise<void> {
  void silent;
  if (running) return running;
  running = Promise.resolve().finally(() => {
    running = null;
  });
  return running;
}

export function installUpdate(): Promise<void> {
  return Promise.resolve();
}

export function startUpdateSchedule(): void {
  scheduleStarted = true;
}

export function updateScheduleStarted(): boolean {
  return scheduleStarted;
}

// The release notes of an offer as list items.
export function releaseNoteLines(body: string | null | undefined): string[] {
  return (body ?? '')
    .split(/\r?\n/)
    .map((line) => line.replace(/^\s*[-*•]\s*/, '').trim())
    .filter((line) => line.length > 0);
}
