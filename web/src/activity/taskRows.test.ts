// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';

import type { TaskInfo } from '../store';
import { listedTasks, overallProgress, runningTasks, taskFigures, taskSubline } from './taskRows';

function task(over: Partial<TaskInfo> & { id: string }): TaskInfo {
  return {
    kind: 'install',
    title: 'Installing 1.21',
    stage: 'Downloading libraries',
    instanceId: null,
    progress: null,
    filesDone: 0,
    filesTotal: 0,
    bytesDone: 0,
    bytesTotal: 0,
    bytesPerSec: 0,
    etaSecs: null,
    state: 'running',
    error: null,
    startedAt: 0,
    ...over,
  };
}

const byId = (...tasks: TaskInfo[]) => Object.fromEntries(tasks.map((t) => [t.id, t]));

describe('listedTasks', () => {
  it('lists launch tasks only while they run', () => {
    const tasks = byId(
      task({ id: 'launching', kind: 'launch', state: 'running' }),
      task({ id: 'launched', kind: 'launch', state: 'done' }),
      task({ id: 'launch-failed', kind: 'launch', state: 'failed', error: 'Couldn\'t start Java: no such file' }),
      task({ id: 'install-failed', kind: 'install', state: 'failed', error: 'Network error: timed out' }),
    );
    expect(listedTasks(tasks).map((t) => t.id)).toEqual(['launching', 'install-failed']);
  });

  it('puts running tasks first, newest first within each group', () => {
    const tasks = byId(
      task({ id: 'old-done', state: 'done', startedAt: 1 }),
      task({ id: 'old-run', startedAt: 2 }),
      task({ id: 'new-done', state: 'cancelled', startedAt: 5 }),
      task({ id: 'new-run', startedAt: 4 }),
    );
    expect(listedTasks(tasks).map((t) => t.id)).toEqual(['new-run', 'old-run', 'new-done', 'old-done']);
  });
});

describe('overallProgress', () => {
  it.each([
    ['nothing running', [], undefined],
    ['one task without progress', [task({ id: 'a' })], null],
    ['one task', [task({ id: 'a', progress: 0.4 })], 0.4],
    ['two tasks, one without progress', [task({ id: 'a', progress: 0.5 }), task({ id: 'b' })], 0.25],
  ])('%s', (_name, running, want) => {
    expect(overallProgress(running)).toBe(want);
  });

  it('counts only running tasks', () => {
    const tasks = byId(task({ id: 'a' }), task({ id: 'b', state: 'failed' }), task({ id: 'c' }));
    expect(runningTasks(tasks).map((t) => t.id)).toEqual(['a', 'c']);
  });
});

describe('task rows', () => {
  it('shows bytes before files, and the rate and time left when known', () => {
    expect(taskFigures(task({ id: 'a', filesDone: 3, filesTotal: 12 }))).toEqual({ amount: '3 / 12 files', rate: null, eta: null });
    expect(
      taskFigures(task({ id: 'a', bytesDone: 1536, bytesTotal: 1048576, bytesPerSec: 512000, filesTotal: 4, etaSecs: 61 })),
    ).toEqual({ amount: '1.5 KB / 1.0 MB', rate: '500 KB/s', eta: '2 min left' });
  });

  it.each([
    [{ state: 'running' as const }, 'Downloading libraries'],
    [{ state: 'done' as const }, 'Completed'],
    [{ state: 'cancelled' as const }, 'Cancelled'],
    [{ state: 'failed' as const, error: 'Network error: timed out' }, 'Network error: timed out'],
  ])('the line under the title for %o', (over, text) => {
    expect(taskSubline(task({ id: 'a', ...over }))).toBe(text);
  });
});
