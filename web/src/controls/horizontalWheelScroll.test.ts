// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';

import { horizontalWheelScroll, wheelShift } from './horizontalWheelScroll';

const strip = (scrollLeft: number, scrollWidth = 1000, clientWidth = 400) => ({ scrollLeft, scrollWidth, clientWidth });
const wheel = (deltaY: number, deltaX = 0, ctrlKey = false) => ({ deltaX, deltaY, ctrlKey });

describe('wheelShift', () => {
  it.each([
    ['scrolls sideways in the middle', strip(100), wheel(40), 40],
    ['scrolls back in the middle', strip(100), wheel(-40), -40],
    ['leaves Ctrl+wheel to zoom', strip(100), wheel(40, 0, true), null],
    ['leaves mostly horizontal gestures alone', strip(100), wheel(10, 30), null],
    ['passes through when the strip cannot scroll', strip(0, 400, 400), wheel(40), null],
    ['passes upward turns at the left end', strip(0), wheel(-40), null],
    ['consumes downward turns at the left end', strip(0), wheel(40), 40],
    ['passes downward turns within 1 px of the right end', strip(599.5), wheel(40), null],
    ['consumes upward turns at the right end', strip(600), wheel(-40), -40],
    ['ignores turns without vertical movement', strip(100), wheel(0), null],
  ])('%s', (_name, s, e, expected) => {
    expect(wheelShift(s, e)).toBe(expected);
  });
});

describe('horizontalWheelScroll', () => {
  it('moves the element and consumes the wheel until detached', () => {
    const el = document.createElement('div');
    Object.defineProperty(el, 'scrollWidth', { value: 1000 });
    Object.defineProperty(el, 'clientWidth', { value: 400 });
    let left = 0;
    Object.defineProperty(el, 'scrollLeft', { get: () => left, set: (v: number) => (left = v) });
    const detach = horizontalWheelScroll(el);

    const e = new WheelEvent('wheel', { deltaY: 50, cancelable: true });
    el.dispatchEvent(e);
    expect(left).toBe(50);
    expect(e.defaultPrevented).toBe(true);

    detach?.();
    el.dispatchEvent(new WheelEvent('wheel', { deltaY: 50, cancelable: true }));
    expect(left).toBe(50);
  });
});
