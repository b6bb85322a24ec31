import { useMemo } from 'react';

import { iconPixels, instanceIconFor } from './instanceIcons';

export interface InstanceIconProps {
  icon?: string | null;
  size?: number;
  radius?: number;
  className?: string;
}

export function InstanceIcon({ icon, size = 44, radius, className }: InstanceIconProps) {
  const def = instanceIconFor(icon);
  const pixels = useMemo(() => iconPixels(def), [def]);
  return (
    <div
      className={className ? `instance-icon ${className}` : 'instance-icon'}
      aria-hidden="true"
      style={{
        width: size,
        height: size,
        padding: Math.round(size * 0.18),
        borderRadius: radius ?? Math.round(size * 0.28),
        background: `linear-gradient(145deg, ${def.background[0]}, ${def.background[1]})`,
      }}
    >
      <svg viewBox="0 0 8 8" width="100%" height="100%" shapeRendering="crispEdges">
        {pixels.map((p) => (
          <rect key={`${p.x},${p.y}`} x={p.x} y={p.y} width={1.02} height={1.02} fill={p.color} />
        ))}
      </svg>
    </div>
  );
}
