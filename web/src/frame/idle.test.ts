// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { InstancesStore } from '../store';
import { IDLE_AFTER_MS, evaluateIdle, startActivityWatchers } from './idle';

const idle = () => document.documentElement.getAttribute('data-idle');

describe('idle detection', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(document, 'hasFocus').mockReturnValue(true);
  });
  afterEach(() => vi.useRealTimers());

  it('goes idle after a minute without input and wakes on input', async () => {
    startActivityWatchers();
    await vi.advanceTimersByTimeAsync(0);
    expect(idle()).toBe('false');

    // the 5-second check is what notices the quiet minute
    await vi.advanceTimersByTimeAsync(IDLE_AFTER_MS - 1);
    expect(idle()).toBe('false');
    await vi.advanceTimersByTimeAsync(5000);
    expect(idle()).toBe('true');

    window.dispatchEvent(new Event('pointermove'));
    expect(idle()).toBe('false');

    // input while awake only restarts the clock
    await vi.advanceTimersByTimeAsync(40_000);
    window.dispatchEvent(new Event('keydown'));
    await vi.advanceTimersByTimeAsync(40_000);
    expect(idle()).toBe('false');
  });

  it('is idle while a game runs, the window is minimized or it lacks focus', async () => {
    window.dispatchEvent(new Event('pointermove'));
    evaluateIdle();
    expect(idle()).toBe('false');

    InstancesStore.getState().setRunning([{ instanceId: 'a', pid: 1, startedAt: 0 }]);
    evaluateIdle();
    expect(idle()).toBe('true');
    InstancesStore.getState().setRunning([]);
    evaluateIdle();
    expect(idle()).toBe('false');

    evaluateIdle(true);
    expect(idle()).toBe('true');
    evaluateIdle(false);
    expect(idle()).toBe('false');

    window.dispatchEvent(new Event('blur'));
    expect(idle()).toBe('true');
    window.dispatchEvent(new Event('focus'));
    expect(idle()).toBe('false');
  });

  it('writes the attribute only when it changes', () => {
    const set = vi.spyOn(document.documentElement, 'setAttribute');
    evaluateIdle();
    evaluateIdle();
    expect(set).not.toHaveBeenCalled();
    window.dispatchEvent(new Event('blur'));
    evaluateIdle();
    expect(set).toHaveBeenCalledTimes(1);
    window.dispatchEvent(new Event('focus'));
  });
});
