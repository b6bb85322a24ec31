// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('./fakeShell'));

import * as fake from './fakeShell';
import { createSettingsStore } from './settingsStore';
import { ToastStore } from './toastStore';

let store: ReturnType<typeof createSettingsStore>;

beforeEach(() => {
  vi.useFakeTimers();
  fake.resetFake();
  ToastStore.setState({ toasts: [] });
  fake.replies.get_settings = () => fake.sampleSettings();
  fake.replies.save_settings = ({ settings }) => settings;
  store = createSettingsStore();
});
afterEach(() => vi.useRealTimers());

describe('SettingsStore', () => {
  it('does nothing before the settings are loaded', () => {
    store.getState().update({ blur: 10 });
    vi.advanceTimersByTime(1000);
    expect(store.getState().settings).toBeNull();
    expect(fake.callsOf('save_settings')).toHaveLength(0);
  });

  it('saves a burst of changes once, 250 ms after the last, with all of them', async () => {
    await store.getState().load();
    const { update } = store.getState();
    update({ blur: 10 });
    vi.advanceTimersByTime(100);
    update({ theme: 'light' });
    vi.advanceTimersByTime(100);
    update({ uiScale: 1.2 });
    expect(store.getState().settings).toMatchObject({ blur: 10, theme: 'light', uiScale: 1.2 });
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    vi.advanceTimersByTime(249);
    expect(fake.callsOf('save_settings')).toHaveLength(0);
    vi.advanceTimersByTime(1);
    const saves = fake.callsOf('save_settings');
    expect(saves).toHaveLength(1);
    expect(saves[0].args.settings).toMatchObject({ blur: 10, theme: 'light', uiScale: 1.2, accent: 'auto' });
  });

  it('keeps a local edit that waits for its save over a pushed record', async () => {
    await store.getState().load();
    store.getState().update({ blur: 5 });
    store.getState().external(fake.sampleSettings({ blur: 40, activeAccount: 'abc' }) as never);
    expect(store.getState().settings).toMatchObject({ blur: 5, activeAccount: 'abc' });
    // A reload after a sign-in keeps it too.
    fake.replies.get_settings = () => fake.sampleSettings({ blur: 40, activeAccount: 'abc' });
    await store.getState().load();
    expect(store.getState().settings).toMatchObject({ blur: 5, activeAccount: 'abc' });
    vi.advanceTimersByTime(250);
    expect(fake.callsOf('save_settings')[0].args.settings).toMatchObject({ blur: 5, activeAccount: 'abc' });
    // Saved edits no longer mask what the native side sends.
    store.getState().external(fake.sampleSettings({ blur: 40 }) as never);
    expect(store.getState().settings?.blur).toBe(40);
  });

  it('shows a failed save once as an error toast and keeps the local value', async () => {
    fake.replies.save_settings = () => {
      throw "Quarn can't write to that folder: denied";
    };
    await store.getState().load();
    store.getState().update({ gameDataDir: '/ro' });
    await vi.advanceTimersByTimeAsync(250);
    expect(ToastStore.getState().toasts).toMatchObject([
      { kind: 'error', title: "Couldn't save settings", body: "Quarn can't write to that folder: denied" },
    ]);
    expect(store.getState().settings?.gameDataDir).toBe('/ro');
  });

  it('saves at once when the page is hidden with a change waiting', async () => {
    await store.getState().load();
    store.getState().update({ blur: 12 });
    window.dispatchEvent(new Event('pagehide'));
    expect(fake.callsOf('save_settings')).toHaveLength(1);
    vi.advanceTimersByTime(500);
    expect(fake.callsOf('save_settings')).toHaveLength(1);
  });

  it('keeps its waiting edits apart from another store, and flushes only when one waits', async () => {
    const other = createSettingsStore();
    await store.getState().load();
    await other.getState().load();
    store.getState().update({ blur: 5 });
    expect(store.getState().pendingEdits()).toEqual({ blur: 5 });
    expect(other.getState().pendingEdits()).toEqual({});
    other.getState().flush();
    expect(fake.callsOf('save_settings')).toHaveLength(0);
    store.getState().flush();
    expect(fake.callsOf('save_settings')).toHaveLength(1);
    expect(store.getState().pendingEdits()).toEqual({});
  });
});
