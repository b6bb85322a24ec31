// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('./fakeShell'));

import * as fake from './fakeShell';
import * as s from './index';
import { resetStores } from './resetStores';

beforeEach(() => {
  resetStores();
});
afterEach(() => vi.useRealTimers());

const line = (text: string) => fake.logLine(text);

describe('GameLogStore', () => {
  it('keeps the newest 5000 lines per instance', () => {
    const log = () => s.GameLogStore.getState();
    log().append('a', Array.from({ length: 3000 }, (_, i) => line(`old ${i}`)));
    log().append('a', Array.from({ length: 4000 }, (_, i) => line(`new ${i}`)));
    log().append('b', [line('other')]);
    const lines = log().lines.a;
    expect(lines).toHaveLength(5000);
    expect(lines[0].text).toBe('old 2000');
    expect(lines[4999].text).toBe('new 3999');
    log().clear('a');
    expect(log().lines).toEqual({ a: [], b: [line('other')] });
  });

  it.each([
    // 1 MiB lines of one-byte text: eight fit.
    ['ascii', 'x'.repeat((1 << 20) - 16), 10, 8],
    // The same count of characters in two-byte text weighs twice as much.
    ['two-byte', '\u00e9'.repeat((1 << 20) - 16), 10, 4],
    // Four bytes a character: 3 MiB lines, two fit.
    ['astral', '\u{1F600}'.repeat(3 << 18), 5, 2],
    // A line larger than the whole bound is still kept, alone.
    ['oversized', 'y'.repeat(9 << 20), 2, 1],
  ])('keeps the newest lines within the byte bound: %s', (_, text, sent, kept) => {
    const log = () => s.GameLogStore.getState();
    for (let i = 0; i < sent; i++) log().append('a', [line(`${i}${text}`)]);
    const lines = log().lines.a;
    expect(lines).toHaveLength(kept);
    expect(lines[kept - 1].text.startsWith(`${sent - 1}`)).toBe(true);
    expect(lines.reduce((n, l) => n + s.logLineBytes(l), 0)).toBeLessThanOrEqual(
      Math.max(s.LOG_BYTES_KEPT, s.logLineBytes(lines[0])),
    );
  });
});

describe('toasts', () => {
  it('shows four at most; errors last 9 s, others 5 s', () => {
    for (let i = 1; i <= 4; i++) s.toast.info(`t${i}`);
    s.toast.error('broken', 'why');
    const titles = () => s.ToastStore.getState().toasts.map((t) => t.title);
    expect(titles()).toEqual(['t2', 't3', 't4', 'broken']);
    expect(s.ToastStore.getState().toasts.map((t) => t.id)).toEqual([2, 3, 4, 5]);
    vi.advanceTimersByTime(5000);
    expect(titles()).toEqual(['broken']);
    vi.advanceTimersByTime(3999);
    expect(titles()).toEqual(['broken']);
    vi.advanceTimersByTime(1);
    expect(titles()).toEqual([]);
  });

  it('drops an error with the same text within 4 s', () => {
    expect(s.toast.error("Couldn't save", 'disk full')).not.toBeNull();
    vi.advanceTimersByTime(3999);
    expect(s.toast.error("Couldn't load", 'disk full')).toBeNull();
    expect(s.toast.error('No body')).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(s.toast.error("Couldn't save", 'disk full')).not.toBeNull();
    s.toast.success('fine');
    s.toast.success('fine');
    expect(s.ToastStore.getState().toasts.map((t) => t.body ?? t.title)).toEqual([
      'No body',
      'disk full',
      'fine',
      'fine',
    ]);
  });
});

describe('selectors and small stores', () => {
  it('picks the current instance and account, else the first', () => {
    const inst = (id: string) => ({ id }) as never;
    const settings = fake.sampleSettings({ selectedInstance: 'b', activeAccount: 'u2' }) as never;
    expect(s.currentInstance([inst('a'), inst('b')], settings)).toEqual({ id: 'b' });
    expect(s.currentInstance([inst('a')], settings)).toEqual({ id: 'a' });
    expect(s.currentInstance([], settings)).toBeUndefined();
    const acc = (uuid: string) => fake.sampleAccount({ uuid, name: uuid });
    expect(s.currentAccount([acc('u1'), acc('u2')], settings)?.uuid).toBe('u2');
    expect(s.currentAccount([acc('u1')], null)?.uuid).toBe('u1');
  });

  it('finds the newest running task of an instance', () => {
    const task = (id: string, instanceId: string | null, state: string, startedAt: number) =>
      ({ id, instanceId, state, startedAt }) as never;
    const tasks = [task('1', 'a', 'running', 10), task('2', 'a', 'running', 30), task('3', 'a', 'done', 50), task('4', 'b', 'running', 60)];
    expect(s.runningTaskFor(tasks, 'a')).toMatchObject({ id: '2' });
    expect(s.runningTaskFor(tasks, null)).toBeUndefined();
    expect(s.runningTaskFor({}, 'a')).toBeUndefined();
  });

  it('tells selector subscribers only of changes to their value', () => {
    const seen: [number, number][] = [];
    const stop = s.subscribeSelected(s.ContentRevision, (r) => r.v, (v, prev) => seen.push([v, prev]));
    s.MemoriesRevision.getState().bump();
    s.ContentRevision.setState({});
    s.ContentRevision.getState().bump();
    stop();
    s.ContentRevision.getState().bump();
    expect(seen).toEqual([[1, 0]]);
  });
});
