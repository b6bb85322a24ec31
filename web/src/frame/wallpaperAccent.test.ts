import { describe, expect, it } from 'vitest';

import { ACCENT_SAMPLE_WIDTH, accentForHue, accentFromPixels } from './wallpaperAccent';

type Rgb = [number, number, number];

// A sample of the accent width: `rows` rows, filled from runs of colours.
function picture(rows: number, runs: [Rgb, number][]): Uint8ClampedArray {
  const total = ACCENT_SAMPLE_WIDTH * rows;
  const data = new Uint8ClampedArray(total * 4);
  let i = 0;
  for (const [[r, g, b], count] of runs) {
    for (let k = 0; k < count && i < total; k++, i++) data.set([r, g, b, 255], i * 4);
  }
  return data;
}

const grey: Rgb = [128, 128, 128];

describe('accentFromPixels', () => {
  it.each([
    ['all grey (no chroma)', picture(10, [[grey, 480]])],
    ['saturated but nearly black', picture(10, [[[40, 0, 0], 480]])],
    ['saturated but nearly white', picture(10, [[[255, 235, 235], 480]])],
    ['too few coloured pixels (7 of 480, under one sixtieth)', picture(10, [[[255, 0, 0], 7], [grey, 473]])],
  ])('gives none for %s', (_name, pixels) => {
    expect(accentFromPixels(pixels, 10)).toBeNull();
  });

  it('takes the hue of the strongest bucket at a fixed chroma', () => {
    expect(accentFromPixels(picture(10, [[[255, 0, 0], 480]]), 10)).toBe('#f17474');
    expect(accentFromPixels(picture(10, [[[0, 0, 255], 480]]), 10)).toBe('#7474f1');
    // exactly one sixtieth of the picture is enough
    expect(accentFromPixels(picture(10, [[[0, 255, 0], 8], [grey, 472]]), 10)).toBe('#74f174');
  });

  it('weighs saturation over pixel count', () => {
    const pale: Rgb = [150, 110, 110]; // red, low saturation
    const vivid: Rgb = [0, 0, 230]; // blue, full saturation
    expect(accentFromPixels(picture(10, [[pale, 400], [vivid, 80]]), 10)).toBe('#7474f1');
  });

  it('prefers the first bucket on a tie', () => {
    expect(accentFromPixels(picture(10, [[[0, 0, 255], 240], [[255, 0, 0], 240]]), 10)).toBe('#f17474');
  });
});

describe('accentForHue', () => {
  it.each([
    [30, '#f1b374'],
    [90, '#b3f174'],
    [180, '#74f1f1'],
    [270, '#b374f1'],
    [330, '#f174b3'],
  ])('hue %i gives %s', (h, hex) => {
    expect(accentForHue(h)).toBe(hex);
  });
});
