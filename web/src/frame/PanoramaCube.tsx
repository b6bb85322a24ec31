import { useEffect, useState } from 'react';

import { assetUrl } from '../store';

const FACE_TRANSFORMS = [
  (h: number) => `translateZ(${-h}px)`,
  (h: number) => `rotateY(-90deg) translateZ(${-h}px)`,
  (h: number) => `rotateY(180deg) translateZ(${-h}px)`,
  (h: number) => `rotateY(90deg) translateZ(${-h}px)`,
  (h: number) => `rotateX(-90deg) translateZ(${-h}px)`,
  (h: number) => `rotateX(90deg) translateZ(${-h}px)`,
];

function cubeEdge(): number {
  return Math.max(window.innerWidth, window.innerHeight) + 4;
}

// The title screen's six faces on the inside of a cube that covers the window.
export function PanoramaCube({ faces }: { faces: string[] }) {
  const [s, setS] = useState(cubeEdge);
  useEffect(() => {
    const onResize = () => setS(cubeEdge());
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  const box = { position: 'absolute', left: '50%', top: '50%', width: s, height: s, marginLeft: -s / 2, marginTop: -s / 2 } as const;
  return (
    <div className="bg-panorama" style={{ perspective: s / 2 }}>
      <div className="bg-panorama-tilt" style={{ ...box, transformStyle: 'preserve-3d' }}>
        <div className="bg-panorama-cube ambient" style={{ position: 'absolute', inset: 0, transformStyle: 'preserve-3d' }}>
          {faces.map((face, i) => (
            <img
              key={i}
              src={assetUrl(face) ?? undefined}
              alt=""
              draggable={false}
              style={{ position: 'absolute', inset: 0, width: s, height: s, transform: FACE_TRANSFORMS[i](s / 2) }}
            />
          ))}
        </div>
      </div>
    </div>
  );
}
