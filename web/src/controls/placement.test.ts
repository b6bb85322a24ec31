import { describe, expect, it } from 'vitest';

import { placePopover } from './placement';

const view = { width: 1200, height: 800 };
const rect = (left: number, top: number, width = 100, height = 30) => ({
  left,
  top,
  width,
  right: left + width,
  bottom: top + height,
});

describe('placePopover', () => {
  it('opens upward near the bottom of the window', () => {
    // Anchor bottom 100 px above the window's bottom edge.
    const p = placePopover(rect(300, 670), view, undefined, 'start');
    expect(p.up).toBe(true);
    expect(p.top).toBeUndefined();
    expect(p.bottom).toBe(800 - 670 + 6);
    expect(p.maxHeight).toBe(360);
    expect(p.origin).toContain('bottom');
  });

  it('opens downward when there is room below', () => {
    const p = placePopover(rect(300, 100), view, 240, 'start');
    expect(p).toMatchObject({ up: false, top: 136, left: 300, width: 240, maxHeight: 360 });
    expect(p.origin).toContain('top');
  });

  it('stays downward when the space above is not larger', () => {
    // 200 px below and 150 px above: too little below, but above is smaller.
    const p = placePopover(rect(300, 150, 100, 438), view, undefined);
    expect(p.up).toBe(false);
    expect(p.maxHeight).toBe(200);
  });

  it.each([
    ['clamps the maximum height to at least 120', rect(300, 50, 100, 700), 120],
    ['clamps the maximum height to at most 360', rect(300, 10), 360],
  ])('%s', (_name, anchor, maxHeight) => {
    expect(placePopover(anchor, view, undefined).maxHeight).toBe(maxHeight);
  });

  it('aligns the right edges for align end, using 220 px when no width is given', () => {
    expect(placePopover(rect(600, 100), view, undefined, 'end').left).toBe(700 - 220);
    expect(placePopover(rect(600, 100), view, 'anchor', 'end')).toMatchObject({ left: 600, width: 100 });
  });

  it.each([
    ['left edge', rect(2, 100), 'start' as const, 8],
    ['right edge', rect(1150, 100), 'start' as const, 1200 - 8 - 220],
    ['left edge with align end', rect(20, 100), 'end' as const, 8],
  ])('keeps 8 px from the %s', (_name, anchor, align, left) => {
    expect(placePopover(anchor, view, undefined, align).left).toBe(left);
  });
});
