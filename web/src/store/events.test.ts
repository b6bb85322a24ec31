// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('./fakeShell'));

import * as fake from './fakeShell';
import type { TaskInfo } from './types';
import * as s from './index';
import { resetStores } from './resetStores';

const task = (over: Partial<TaskInfo>) =>
  fake.sampleTask({ id: 't1', title: 'Installing Survival', stage: 'Downloading', instanceId: 'survival', startedAt: 1, ...over });

const exit = (over: Record<string, unknown>) => ({
  instanceId: 'survival',
  code: 0,
  crashed: false,
  killed: false,
  crashReport: null,
  tail: [],
  playedSecs: 600,
  ...over,
});

const toasts = () => s.ToastStore.getState().toasts.map(({ kind, title, body }) => ({ kind, title, body }));
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  resetStores();
  fake.replies.running_instances = () => [{ instanceId: 'survival', pid: 7, startedAt: 5 }];
  fake.replies.list_tasks = () => [task({ id: 'old', state: 'running' })];
  fake.replies.list_instances = () => [fake.sampleInstance({ id: 'survival' })];
  fake.replies.list_accounts = () => [fake.sampleAccount()];
  fake.replies.get_settings = () => fake.sampleSettings({ activeAccount: 'u1' });
  s.SettingsStore.setState({ settings: fake.sampleSettings() as never });
});
afterEach(() => vi.useRealTimers());

describe('taskDoneText', () => {
  it.each([
    ['install', 'Installing Survival', 'Installed Survival'],
    ['install', 'Repairing Survival', 'Repaired Survival'],
    ['modpack', 'Installing Fabulously Optimized', 'Ready: Fabulously Optimized'],
    ['modpack', 'Importing pack', 'Ready: pack'],
    ['content', 'Installing 3 items', 'Installed 3 items'],
    ['export', 'Exporting Survival', 'Modpack exported'],
    ['copy', 'Importing Prism world', 'Imported Prism world'],
    ['copy', 'Duplicating Survival', 'Instance duplicated'],
    ['java', 'Java 21', 'Java 21 — done'],
  ])('%s "%s"', (kind, title, text) => expect(s.taskDoneText({ kind, title })).toBe(text));
});

describe('startEventBridge', () => {
  it('registers every listener once and loads running games and tasks', async () => {
    const idle = { start: vi.fn(), evaluate: vi.fn() };
    s.setIdleWatcher(idle);
    await s.startEventBridge();
    await s.startEventBridge();
    expect([...fake.handlers.keys()]).toEqual([
      'window://resized',
      'task://update',
      'game://log',
      'game://started',
      'game://exited',
      'auth://success',
      'content://changed',
      'memory://added',
      'memory://updated',
      'instances://changed',
      'settings://changed',
    ]);
    expect([...fake.handlers.values()].every((h) => h.length === 1)).toBe(true);
    expect(idle.start).toHaveBeenCalledTimes(1);
    expect(idle.evaluate).toHaveBeenCalled();
    expect(Object.keys(s.InstancesStore.getState().running)).toEqual(['survival']);
    expect(Object.keys(s.TasksStore.getState().tasks)).toEqual(['old']);
    expect(fake.callsOf('list_tasks')).toHaveLength(1);
  });

  it('after a failed load retries the load without registering twice', async () => {
    fake.replies.list_tasks = () => {
      throw 'File error: busy';
    };
    await expect(s.startEventBridge()).rejects.toBe('File error: busy');
    fake.replies.list_tasks = () => [];
    await s.startEventBridge();
    expect(fake.handlers.get('task://update')).toHaveLength(1);
    expect(fake.callsOf('list_tasks')).toHaveLength(2);
  });
});

describe('events', () => {
  beforeEach(async () => {
    await s.startEventBridge();
    fake.calls.length = 0;
  });

  it('announces finished work and drops finished tasks after 6 s', async () => {
    fake.emit('task://update', task({ state: 'done' }));
    await settle();
    expect(toasts()).toEqual([{ kind: 'success', title: 'Installed Survival', body: undefined }]);
    expect(fake.callsOf('list_instances')).toHaveLength(1);
    vi.advanceTimersByTime(5999);
    expect(s.TasksStore.getState().tasks.t1).toBeDefined();
    vi.advanceTimersByTime(1);
    expect(s.TasksStore.getState().tasks.t1).toBeUndefined();
  });

  it('keeps backups and quiet downloads out of the toasts', async () => {
    fake.emit('task://update', task({ id: 'b', kind: 'backup', title: 'Backing up Survival', state: 'done' }));
    s.SettingsStore.setState({
      settings: fake.sampleSettings({ notifications: { downloads: false, crashes: true, gameUpdates: true } }) as never,
    });
    fake.emit('task://update', task({ state: 'done' }));
    await settle();
    expect(toasts()).toEqual([]);
    expect(fake.callsOf('list_instances')).toHaveLength(1);
    vi.advanceTimersByTime(6000);
    expect(s.TasksStore.getState().tasks).toEqual({ old: expect.anything() });
  });

  it('reports failures except launches, and lets cancelled tasks go after 2.5 s', () => {
    fake.emit('task://update', task({ state: 'failed', error: 'Network error: timed out' }));
    fake.emit('task://update', task({ id: 'l', kind: 'launch', title: 'Launching Survival', state: 'failed', error: 'x' }));
    fake.emit('task://update', task({ id: 'c', kind: 'java', title: 'Java 21', state: 'failed' }));
    fake.emit('task://update', task({ id: 'x', state: 'cancelled' }));
    expect(toasts()).toEqual([
      { kind: 'error', title: 'Installing Survival failed', body: 'Network error: timed out' },
      { kind: 'error', title: 'Java 21 failed', body: undefined },
    ]);
    vi.advanceTimersByTime(2500);
    expect(Object.keys(s.TasksStore.getState().tasks).sort()).toEqual(['c', 'l', 'old', 't1']);
  });

  it('clears the log when a game starts and appends batches', async () => {
    const line = fake.logLine('hi');
    s.GameLogStore.getState().append('survival', [line]);
    fake.emit('game://started', { instanceId: 'survival', pid: 9 });
    fake.emit('game://log', { instanceId: 'survival', lines: [line, line] });
    await settle();
    expect(s.GameLogStore.getState().lines.survival).toHaveLength(2);
    expect(fake.callsOf('running_instances')).toHaveLength(1);
    expect(fake.callsOf('list_instances')).toHaveLength(1);
  });

  it.each([
    ['a crash opens the crash dialog', exit({ crashed: true, code: 1 }), 1, [], true],
    ['two memories give one toast', exit({}), 2, [{ kind: 'success', title: '2 new memories', body: 'First and 1 more' }], false],
    ['one memory', exit({ playedSecs: 10 }), 1, [{ kind: 'success', title: 'A new memory', body: 'First' }], false],
    ['a long session thanks the player', exit({ playedSecs: 3660 }), 0, [{ kind: 'info', title: 'Thanks for playing', body: 'Session length: 1 h 1 min' }], false],
    ['a short session says nothing', exit({ playedSecs: 60 }), 0, [], false],
    ['a stopped game says nothing', exit({ killed: true, playedSecs: 600 }), 0, [], false],
  ])('game exit: %s', (_, payload, memories, expected, crash) => {
    for (let i = 0; i < memories; i++)
      fake.emit('memory://added', { id: `m${i}`, instanceId: 'survival', title: i === 0 ? 'First' : 'Second' });
    fake.emit('game://exited', payload);
    expect(toasts()).toEqual(expected);
    expect(s.DialogStore.getState().crash).toEqual(crash ? payload : null);
    expect(s.EventBridgeStore.getState().pendingMemories.has('survival')).toBe(false);
    expect(s.MemoriesRevision.getState().v).toBe(memories);
  });

  it('a crash with crash notifications off shows nothing', () => {
    s.SettingsStore.setState({
      settings: fake.sampleSettings({ notifications: { downloads: true, crashes: false, gameUpdates: true } }) as never,
    });
    fake.emit('memory://added', { id: 'm', instanceId: 'survival', title: 'Lost' });
    fake.emit('game://exited', exit({ crashed: true }));
    expect(toasts()).toEqual([]);
    expect(s.DialogStore.getState().crash).toBeNull();
    expect(s.EventBridgeStore.getState().pendingMemories.size).toBe(0);
  });

  it('the memory toast action opens the memories page', () => {
    fake.emit('memory://added', { id: 'm', instanceId: 'survival', title: 'Diamonds!' });
    fake.emit('game://exited', exit({}));
    s.ToastStore.getState().toasts[0].action!.run();
    expect(s.NavigationStore.getState().page).toBe('memories');
  });

  it('a sign-in refreshes accounts and settings, closes the dialog and greets', async () => {
    s.DialogStore.getState().set({ signIn: true });
    fake.emit('auth://success', { uuid: 'u1', name: 'Alex', addedAt: 0 });
    await settle();
    expect(s.AccountsStore.getState()).toMatchObject({ loaded: true, accounts: [{ uuid: 'u1' }] });
    expect(s.SettingsStore.getState().settings?.activeAccount).toBe('u1');
    expect(s.DialogStore.getState().signIn).toBe(false);
    expect(toasts()).toEqual([{ kind: 'success', title: 'Signed in as Alex', body: undefined }]);
  });

  it('bumps counters, refreshes instances and takes pushed settings', async () => {
    fake.emit('content://changed', { instanceId: 'survival' });
    fake.emit('memory://updated', null);
    fake.emit('instances://changed', null);
    fake.emit('settings://changed', fake.sampleSettings({ theme: 'light' }));
    await settle();
    expect(s.ContentRevision.getState().v).toBe(1);
    expect(s.MemoriesRevision.getState().v).toBe(1);
    expect(s.InstancesStore.getState().loaded).toBe(true);
    expect(s.SettingsStore.getState().settings?.theme).toBe('light');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
  });
});
