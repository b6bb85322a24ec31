// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import type { RunningInstance, TaskInfo } from '../store';
import { playButtonView } from './playButtonView';

const now = 1_000_000_000;

function task(kind: string, stage: string, progress: number | null = null): TaskInfo {
  return { id: 't', kind, title: `${kind} x`, stage, instanceId: 'a', progress, state: 'running', startedAt: now } as TaskInfo;
}
const running = (secsAgo: number): RunningInstance => ({ instanceId: 'a', pid: 1, startedAt: now - secsAgo * 1000 });

describe('playButtonView', () => {
  it.each([
    ['a running game', { installedVersion: '1.21' }, running(125), task('launch', 'Starting'), 'running', 'Stop', 'Playing · 2 min'],
    ['a launch task', { installedVersion: '1.21' }, null, task('launch', 'Checking account', 0.4), 'busy', 'Launching', 'Checking account'],
    ['an install task', { installedVersion: null }, null, task('install', 'Downloading libraries'), 'busy', 'Installing', 'Downloading libraries'],
    ['another task', { installedVersion: '1.21' }, null, task('backup', 'Packing'), 'busy', 'Working', 'Packing'],
    ['an installed instance', { installedVersion: '1.21' }, null, null, 'play', 'Play', null],
    ['a new instance', { installedVersion: null }, null, null, 'play', 'Play', 'Downloads on first launch'],
  ])('%s', (_, instance, row, t, mode, label, sub) => {
    const view = playButtonView(instance, row, t, now);
    expect([view.mode, view.label, view.sub]).toEqual([mode, label, sub]);
  });

  it('counts the time played from the running row, second by second', () => {
    const row = running(59);
    expect(playButtonView({}, row, null, now).sub).toBe('Playing · 59s');
    expect(playButtonView({}, row, null, now + 1000).sub).toBe('Playing · 1 min');
  });

  it('carries a known task progress and none for an indeterminate one', () => {
    expect(playButtonView({}, null, task('launch', 's', 0.25), now).progress).toBe(0.25);
    expect(playButtonView({}, null, task('launch', 's', null), now).progress).toBeNull();
  });
});
