import { describe, expect, it } from 'vitest';

import { blitPixels, FIGURE_HEIGHT, FIGURE_WIDTH, skinFigureBlits } from './skinLayout';

// A texture whose every pixel encodes its own coordinates: r = x, g = y.
function coordTexture(width: number, height: number) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) data.set([x, y, 0, 255], (y * width + x) * 4);
  return { width, height, data };
}

// The source coordinates drawn at figure pixel (x, y), or null when empty.
function sourceAt(out: Uint8ClampedArray, x: number, y: number) {
  const i = (y * FIGURE_WIDTH + x) * 4;
  return out[i + 3] === 0 ? null : [out[i], out[i + 1]];
}

describe('skin figure layout', () => {
  it('mirrors the right limbs onto the left for old 64 × 32 skins', () => {
    const out = blitPixels(coordTexture(64, 32), skinFigureBlits(32, false), FIGURE_WIDTH, FIGURE_HEIGHT);
    // Right arm at x 0..3 reads 44..47; left arm at 12..15 reads 47..44.
    expect(sourceAt(out, 0, 8)).toEqual([44, 20]);
    expect(sourceAt(out, 12, 8)).toEqual([47, 20]);
    expect(sourceAt(out, 15, 19)).toEqual([44, 31]);
    // Right leg at 4..7 reads 4..7; left leg at 8..11 reads 7..4.
    expect(sourceAt(out, 4, 20)).toEqual([4, 20]);
    expect(sourceAt(out, 8, 20)).toEqual([7, 20]);
    expect(sourceAt(out, 11, 31)).toEqual([4, 31]);
    // The hat is drawn over the face.
    expect(sourceAt(out, 4, 0)).toEqual([40, 8]);
  });

  it('draws the own left limbs and the outer layers of 64 × 64 skins', () => {
    const out = blitPixels(coordTexture(64, 64), skinFigureBlits(64, false), FIGURE_WIDTH, FIGURE_HEIGHT);
    expect(sourceAt(out, 12, 8)).toEqual([52, 52]); // left sleeve over the left arm
    expect(sourceAt(out, 8, 20)).toEqual([4, 52]); // left trouser leg
    expect(sourceAt(out, 4, 8)).toEqual([20, 36]); // jacket
  });

  it('draws slim arms 3 px wide against the body', () => {
    const blits = skinFigureBlits(64, true).filter((b) => b.sy === 20 && b.sx === 44);
    expect(blits).toEqual([{ sx: 44, sy: 20, sw: 3, sh: 12, dx: 1, dy: 8 }]);
    const out = blitPixels(coordTexture(64, 32), skinFigureBlits(32, true), FIGURE_WIDTH, FIGURE_HEIGHT);
    expect(sourceAt(out, 0, 8)).toBeNull();
    expect(sourceAt(out, 1, 8)).toEqual([44, 20]);
    expect(sourceAt(out, 12, 8)).toEqual([46, 20]);
    expect(sourceAt(out, 15, 8)).toBeNull();
  });

  it('lets transparent outer-layer pixels show the base layer', () => {
    const tex = coordTexture(64, 64);
    // Clear the jacket area so the body shows through.
    for (let y = 36; y < 48; y++) for (let x = 20; x < 28; x++) tex.data[(y * 64 + x) * 4 + 3] = 0;
    const out = blitPixels(tex, skinFigureBlits(64, false), FIGURE_WIDTH, FIGURE_HEIGHT);
    expect(sourceAt(out, 4, 8)).toEqual([20, 20]);
  });
});
