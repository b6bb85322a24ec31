// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('./fakeShell'));

import * as fake from './fakeShell';
import * as store from './index';
import { resetStores } from './resetStores';
import type { UpdateOffer } from './updater';

const offer = { handle: 1, currentVersion: '0.1.9', version: '0.2.0', date: null, body: '- Faster', rawJson: {} };

beforeEach(() => resetStores());
afterEach(() => vi.useRealTimers());

// A reply the test settles when it likes.
function pending<T>() {
  let settle!: { resolve: (v: T) => void; reject: (e: unknown) => void };
  const promise = new Promise<T>((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
}

describe('releaseNoteLines', () => {
  it('takes one item per line, without bullets or blank lines', async () => {
    const cases: [string | null | undefined, string[]][] = [
      [null, []],
      ['', []],
      ['- One\n* Two\n  • Three  \n\nFour', ['One', 'Two', 'Three', 'Four']],
      ['-- dashes\r\n  -x', ['- dashes', 'x']],
    ];
    for (const [body, lines] of cases) expect(store.releaseNoteLines(body)).toEqual(lines);
  });
});

describe('update schedule', () => {
  it('checks 4 s after the start and every 6 hours, opening the dialog by itself once', async () => {
    fake.replies['shell:updater_check'] = () => offer;
    store.startUpdateSchedule();
    store.startUpdateSchedule();
    await vi.advanceTimersByTimeAsync(3999);
    expect(fake.callsOf('shell:updater_check')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.callsOf('shell:updater_check')).toEqual([{ cmd: 'shell:updater_check', args: { timeoutMs: 20_000 } }]);
    expect(store.UpdaterStore.getState()).toMatchObject({ status: 'available', update: offer });
    expect(store.DialogStore.getState().update).toBe(true);

    // "Later": the pill stays, and the next check does not open it again.
    store.DialogStore.getState().set({ update: false });
    await vi.advanceTimersByTimeAsync(21_600_000);
    expect(fake.callsOf('shell:updater_check')).toHaveLength(2);
    expect(store.UpdaterStore.getState().status).toBe('available');
    expect(store.DialogStore.getState().update).toBe(false);
  });

  it('checks nothing by itself with checkUpdates off, though "Check now" still does', async () => {
    fake.replies.get_settings = () => fake.sampleSettings({ checkUpdates: false });
    fake.replies['shell:updater_check'] = () => null;
    await store.SettingsStore.getState().load();
    store.startUpdateSchedule();
    await vi.advanceTimersByTimeAsync(21_604_000);
    expect(fake.callsOf('shell:updater_check')).toHaveLength(0);
    await store.checkForUpdate(false);
    expect(fake.callsOf('shell:updater_check')).toHaveLength(1);
    expect(store.UpdaterStore.getState().status).toBe('current');
  });

  it('keeps an offer through a failed silent check, and shows a failed check of the player', async () => {
    fake.replies['shell:updater_check'] = () => offer;
    await store.checkForUpdate(true);
    fake.replies['shell:updater_check'] = () => {
      throw 'Network error: offline';
    };
    vi.setSystemTime(1_700_000_000_000);
    await store.checkForUpdate(true);
    expect(store.UpdaterStore.getState()).toMatchObject({
      status: 'available',
      update: offer,
      error: null,
      lastChecked: 1_700_000_000_000,
    });
    await store.checkForUpdate(false);
    expect(store.UpdaterStore.getState()).toMatchObject({ status: 'error', error: 'Network error: offline' });
  });

  it('lets "Check now" join a silent check, which stays silent', async () => {
    const answer = pending<UpdateOffer | null>();
    fake.replies['shell:updater_check'] = () => answer.promise;
    const silent = store.checkForUpdate(true);
    const loud = store.checkForUpdate(false);
    expect(loud).toBe(silent);
    expect(store.UpdaterStore.getState().status).toBe('idle');
    answer.reject('Network error: offline');
    await loud;
    expect(store.UpdaterStore.getState()).toMatchObject({ status: 'idle', error: null });
    expect(fake.callsOf('shell:updater_check')).toHaveLength(1);
  });
});

describe('installUpdate', () => {
  it('saves a waiting settings edit first, then follows the download', async () => {
    fake.replies.get_settings = () => fake.sampleSettings();
    fake.replies.save_settings = ({ settings }) => settings;
    fake.replies['shell:updater_check'] = () => offer;
    const installed = pending<null>();
    fake.replies['shell:updater_install'] = () => installed.promise;
    await store.SettingsStore.getState().load();
    await store.checkForUpdate(false);
    store.SettingsStore.getState().update({ blur: 3 });

    const install = store.installUpdate();
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.calls.map((c) => c.cmd).slice(-2)).toEqual(['save_settings', 'shell:updater_install']);
    expect(fake.callsOf('shell:updater_install')[0].args).toEqual({ handle: 1 });

    // No length: the share stays unknown until the end.
    fake.emit('updater://progress', { handle: 1, event: 'Started' });
    fake.emit('updater://progress', { handle: 1, event: 'Progress', chunkLength: 500 });
    expect(store.UpdaterStore.getState()).toMatchObject({ status: 'downloading', progress: null });
    fake.emit('updater://progress', { handle: 2, event: 'Finished' });
    expect(store.UpdaterStore.getState().status).toBe('downloading');
    fake.emit('updater://progress', { handle: 1, event: 'Finished' });
    expect(store.UpdaterStore.getState()).toMatchObject({ status: 'installing', progress: 1 });
    // No check runs while it installs.
    await store.checkForUpdate(false);
    expect(fake.callsOf('shell:updater_check')).toHaveLength(1);

    installed.reject("The update's signature doesn't match Quarn's signing key.");
    await install;
    expect(store.UpdaterStore.getState()).toMatchObject({
      status: 'error',
      error: "The update's signature doesn't match Quarn's signing key.",
      update: offer,
    });
  });

  it('keeps an install under way when a check started before it answers', async () => {
    fake.replies['shell:updater_check'] = () => offer;
    await store.checkForUpdate(false);
    const answer = pending<UpdateOffer | null>();
    fake.replies['shell:updater_check'] = () => answer.promise;
    fake.replies['shell:updater_install'] = () => new Promise(() => {});
    const check = store.checkForUpdate(true);
    void store.installUpdate();
    await vi.advanceTimersByTimeAsync(0);
    answer.resolve(null);
    await check;
    expect(store.UpdaterStore.getState()).toMatchObject({ status: 'downloading', update: offer });
  });

  it('tells the share of a download whose length is known', async () => {
    fake.replies['shell:updater_check'] = () => offer;
    fake.replies['shell:updater_install'] = () => new Promise(() => {});
    await store.checkForUpdate(false);
    void store.installUpdate();
    await vi.advanceTimersByTimeAsync(0);
    fake.emit('updater://progress', { handle: 1, event: 'Started', contentLength: 1000 });
    fake.emit('updater://progress', { handle: 1, event: 'Progress', chunkLength: 250 });
    expect(store.UpdaterStore.getState().progress).toBe(0.25);
    fake.emit('updater://progress', { handle: 1, event: 'Progress', chunkLength: 2000 });
    expect(store.UpdaterStore.getState().progress).toBe(1);
  });
});
