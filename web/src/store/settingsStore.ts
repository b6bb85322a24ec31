import { createStore, type StoreApi } from 'zustand/vanilla';

import { api } from './api';
import { applyAppearance } from './appearance';
import { errorMessage } from './errors';
import { toast } from './toastStore';
import type { Settings } from './types/settings';

export interface SettingsState {
  settings: Settings | null;
  load: () => Promise<Settings>;
  update: (partial: Partial<Settings>) => void;
  external: (settings: Settings) => void;
  replace: (settings: Settings) => void;
  // Saves now a change that waits for its timer. Resolves once the last save
  // has been answered (at once when none is under way); never rejects.
  flush: () => Promise<void>;
  pendingEdits: () => Partial<Settings>;
}

const SAVE_DELAY_MS = 250;

// The save timer and the unsaved edits belong to the store they were made
// in, so each store built here starts clean, tests' included.
export function createSettingsStore(): StoreApi<SettingsState> {
  let saveTimer: ReturnType<typeof setTimeout> | null = null;
  // The keys changed here since the last save, laid over records the native
  // side pushes so that an edit waiting for its save is not undone.
  let pendingEdits: Partial<Settings> = {};
  let lastMerged: Settings | null = null;
  let flushHooked = false;
  // The save on its way, for a flush that must know it has landed (an update
  // restarts the program without a pagehide).
  let inFlight: Promise<void> = Promise.resolve();

  return createStore<SettingsState>()((set, get) => {
    function save(): void {
      saveTimer = null;
      pendingEdits = {};
      const record = get().settings ?? lastMerged;
      if (!record) return;
      inFlight = api.saveSettings(record).then(
        () => undefined,
        (e) => {
          toast.error("Couldn't save settings", errorMessage(e));
        },
      );
    }

    function flush(): Promise<void> {
      if (saveTimer !== null) {
        clearTimeout(saveTimer);
        save();
      }
      return inFlight;
    }

    // A change made just before the window goes away would otherwise wait
    // for a timer that never fires.
    function hookFlush(): void {
      if (flushHooked || typeof window === 'undefined') return;
      flushHooked = true;
      window.addEventListener('pagehide', () => void flush());
      document.addEventListener('visibilitychange', () => {
        if (document.visibilityState === 'hidden') void flush();
      });
    }

    return {
      settings: null,
      load: async () => {
        const settings = { ...(await api.getSettings()), ...pendingEdits };
        applyAppearance(settings);
        set({ settings });
        return settings;
      },
      update: (partial) => {
        const current = get().settings;
        if (!current) return;
        const merged = { ...current, ...partial };
        lastMerged = merged;
        set({ settings: merged });
        applyAppearance(merged);
        pendingEdits = { ...pendingEdits, ...partial };
        if (saveTimer !== null) clearTimeout(saveTimer);
        saveTimer = setTimeout(save, SAVE_DELAY_MS);
        hookFlush();
      },
      external: (settings) => {
        const merged = { ...settings, ...pendingEdits };
        set({ settings: merged });
        applyAppearance(merged);
      },
      replace: (settings) => {
        set({ settings });
        applyAppearance(settings);
      },
      flush,
      pendingEdits: () => ({ ...pendingEdits }),
    };
  });
}

export const SettingsStore = createSettingsStore();

export function flushSettingsSave(): Promise<void> {
  return SettingsStore.getState().flush();
}

export function getPendingEdits(): Partial<Settings> {
  return SettingsStore.getState().pendingEdits();
}
