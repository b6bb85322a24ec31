import { describe, expect, it } from 'vitest';

import { TERRAIN_WIDTH, TerrainLayers, terrainPath } from './terrainPath';

// Parses the " L{x} {y}" points back out of a path.
function points(d: string): [number, number][] {
  return [...d.matchAll(/L(-?\d+) (-?\d+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
}

describe('terrainPath', () => {
  it('is the same for the same seed and differs between seeds', () => {
    expect(terrainPath(7, 1600, 640, 70, 32)).toBe(terrainPath(7, 1600, 640, 70, 32));
    expect(terrainPath(7, 1600, 640, 70, 32)).not.toBe(terrainPath(8, 1600, 640, 70, 32));
  });

  it('follows the generator from the seed', () => {
    // seed 1: g = 16807 gives u ≈ 7.8e-6 (< 0.12, two steps up), then
    // g = 282475249 gives u ≈ 0.1315 (< 0.35, one step up), then u ≈ 0.7556
    // (> 0.65, one step down).
    const d = terrainPath(1, 20, 100, 50, 10);
    expect(d).toBe('M0 20 L0 100 L0 80 L10 80 L10 70 L20 70 L20 80 L30 80 L20 20 Z');
  });

  it('keeps every layer inside its band and closes the shape', () => {
    for (const l of TerrainLayers) {
      const d = terrainPath(l.seed, TERRAIN_WIDTH, l.base, l.range, l.step);
      expect(d.startsWith(`M0 ${TERRAIN_WIDTH} L0 ${l.base}`)).toBe(true);
      expect(d.endsWith(` L${TERRAIN_WIDTH} ${TERRAIN_WIDTH} Z`)).toBe(true);
      const steps = points(d).slice(1, -1);
      // one flat segment per x from 0 to the width, inclusive
      expect(steps.length).toBe(2 * (Math.floor(TERRAIN_WIDTH / l.step) + 1));
      for (const [, y] of steps) {
        expect(y).toBeGreaterThanOrEqual(l.base - l.range);
        expect(y).toBeLessThanOrEqual(l.base + l.range);
      }
    }
  });
});
