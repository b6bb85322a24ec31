import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { cachedRequest } from './cachedRequest';

// A request per call, answered when the test says.
function asker() {
  const asked: { arg: string; resolve: (v: string) => void; reject: (e: unknown) => void }[] = [];
  const ask = (arg: string) => new Promise<string>((resolve, reject) => asked.push({ arg, resolve, reject }));
  return { asked, ask };
}

describe('cachedRequest', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('shares a request on its way, then keeps its reply for the run', async () => {
    const { asked, ask } = asker();
    const cache = cachedRequest(ask);
    const first = cache.get('a');
    const second = cache.get('a');
    expect(asked.map((a) => a.arg)).toEqual(['a']);
    expect(cache.fresh('a')).toBeUndefined();
    asked[0].resolve('A');
    expect(await Promise.all([first, second])).toEqual(['A', 'A']);
    vi.advanceTimersByTime(24 * 3600_000);
    expect(await cache.get('a')).toBe('A');
    expect(cache.fresh('a')).toBe('A');
    expect(asked).toHaveLength(1);
  });

  it('asks again once a reply is older than its freshness', async () => {
    const { asked, ask } = asker();
    const cache = cachedRequest(ask, { freshMs: 60_000 });
    const first = cache.get('a');
    asked[0].resolve('A');
    await first;
    vi.advanceTimersByTime(59_999);
    expect(cache.fresh('a')).toBe('A');
    await cache.get('a');
    expect(asked).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(cache.fresh('a')).toBeUndefined();
    // The old reply stays readable until the new one replaces it.
    const again = cache.get('a');
    expect(asked).toHaveLength(2);
    expect(cache.replies.getState()).toEqual({ a: 'A' });
    asked[1].resolve('A2');
    expect(await again).toBe('A2');
    expect(cache.replies.getState()).toEqual({ a: 'A2' });
  });

  it('keeps no failure: everyone waiting hears it, and the next call asks again', async () => {
    const { asked, ask } = asker();
    const cache = cachedRequest(ask);
    const first = cache.get('a');
    const second = cache.get('a');
    asked[0].reject(new Error('offline'));
    await expect(first).rejects.toThrow('offline');
    await expect(second).rejects.toThrow('offline');
    expect(cache.replies.getState()).toEqual({});
    const third = cache.get('a');
    expect(asked).toHaveLength(2);
    asked[1].resolve('A');
    expect(await third).toBe('A');
  });

  it('keeps one reply per key, or only the latest key', async () => {
    const { asked, ask } = asker();
    const byKey = cachedRequest(ask, { keyOf: (id) => id.toUpperCase() });
    const one = cachedRequest(ask, { oneKey: true, freshMs: 1000 });
    const answered = [byKey.get('a'), byKey.get('b'), one.get('u1'), one.get('u2')];
    asked.forEach((a) => a.resolve(`${a.arg}!`));
    await Promise.all(answered);
    expect(byKey.replies.getState()).toEqual({ A: 'a!', B: 'b!' });
    expect(one.fresh('u1')).toBeUndefined();
    expect(one.fresh('u2')).toBe('u2!');
    expect(one.replies.getState()).toEqual({ u2: 'u2!' });
  });

  it('forgets replies but lets a request on its way land', async () => {
    const { asked, ask } = asker();
    const cache = cachedRequest(ask);
    const seen: unknown[] = [];
    cache.replies.subscribe((s) => seen.push(s));
    const answered = [cache.get('a'), cache.get('b'), cache.get('c')];
    asked.forEach((a) => a.resolve(a.arg.toUpperCase()));
    await Promise.all(answered);
    cache.forget(['a']);
    expect(cache.replies.getState()).toEqual({ b: 'B', c: 'C' });
    expect(cache.fresh('a')).toBeUndefined();
    const waiting = cache.get('a');
    cache.forget();
    expect(cache.replies.getState()).toEqual({});
    expect(cache.get('a')).toBe(waiting);
    asked[3].resolve('A2');
    await waiting;
    expect(cache.fresh('a')).toBe('A2');
    expect(asked).toHaveLength(4);
    expect(seen.at(-1)).toEqual({ a: 'A2' });
  });
});
