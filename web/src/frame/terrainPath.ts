// A hill silhouette drawn as flat steps. The generator is seeded so the
// skyline is the same on every start and never jumps between renders.
const MODULUS = 2147483647;
const MULTIPLIER = 16807;

export function terrainPath(seed: number, width: number, base: number, range: number, step: number): string {
  let g = seed;
  let y = base;
  let d = `M0 ${width} L0 ${base}`;
  for (let x = 0; x <= width; x += step) {
    g = (g * MULTIPLIER) % MODULUS;
    const u = (g - 1) / (MODULUS - 1);
    if (u < 0.35) y -= u < 0.12 ? 2 * step : step;
    else if (u > 0.65) y += u > 0.88 ? 2 * step : step;
    y = Math.min(base + range, Math.max(base - range, y));
    d += ` L${x} ${y} L${x + step} ${y}`;
  }
  return d + ` L${width} ${width} Z`;
}

export interface TerrainLayer {
  seed: number;
  base: number;
  range: number;
  step: number;
  className: string;
  depth: number;
}

export const TERRAIN_WIDTH = 1600;

export const TerrainLayers: readonly TerrainLayer[] = [
  { seed: 7, base: 640, range: 70, step: 32, className: 'bg-terrain bg-terrain--far', depth: 1 },
  { seed: 23, base: 720, range: 60, step: 40, className: 'bg-terrain bg-terrain--mid', depth: 2 },
  { seed: 91, base: 800, range: 46, step: 48, className: 'bg-terrain bg-terrain--near', depth: 3 },
];
