import { useEffect, useRef } from 'react';

import { drawBlits, HEAD_BLITS } from './skinLayout';
import { useSkinImage } from './useSkinImage';

export interface PlayerHeadProps {
  src?: string | null;
  size?: number;
  radius?: number;
  className?: string;
}

function drawPlaceholder(ctx: CanvasRenderingContext2D) {
  ctx.fillStyle = '#5b6478';
  ctx.fillRect(0, 0, 8, 8);
  ctx.fillStyle = '#3e4556';
  ctx.fillRect(0, 0, 8, 2);
  ctx.fillStyle = '#e8ecf5';
  ctx.fillRect(1, 4, 2, 1);
  ctx.fillRect(5, 4, 2, 1);
}

export function PlayerHead({ src, size = 28, radius = 7, className }: PlayerHeadProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const image = useSkinImage(src);
  useEffect(() => {
    const ctx = canvas.current?.getContext('2d');
    if (!ctx) return;
    ctx.imageSmoothingEnabled = false;
    ctx.clearRect(0, 0, 8, 8);
    if (image) drawBlits(ctx, image, HEAD_BLITS);
    else drawPlaceholder(ctx);
  }, [image]);
  return (
    <canvas
      ref={canvas}
      className={className ? `player-head ${className}` : 'player-head'}
      width={8}
      height={8}
      aria-hidden="true"
      style={{ width: size, height: size, borderRadius: radius }}
    />
  );
}
