import type { CSSProperties } from 'react';

import { TERRAIN_WIDTH, TerrainLayers, terrainPath } from './terrainPath';

const hills = TerrainLayers.map((l) => ({ ...l, d: terrainPath(l.seed, TERRAIN_WIDTH, l.base, l.range, l.step) }));

// The drawn background: drifting colour, a few stars and three hill lines.
export function AmbientArt() {
  return (
    <>
      <div className="bg-aurora ambient bg-blob--a" />
      <div className="bg-aurora ambient bg-blob--b" />
      <div className="bg-aurora ambient bg-blob--c" />
      <div className="bg-stars" />
      <svg className="bg-terrain-svg parallax" viewBox="0 0 1600 1000" preserveAspectRatio="xMidYMax slice">
        {hills.map((h) => (
          <path key={h.seed} className={h.className} d={h.d} style={{ '--depth': h.depth } as CSSProperties} />
        ))}
      </svg>
    </>
  );
}
