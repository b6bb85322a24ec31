import { useEffect, useRef } from 'react';

import { drawBlits, FIGURE_HEIGHT, FIGURE_WIDTH, skinFigureBlits } from './skinLayout';
import { useSkinImage } from './useSkinImage';

export interface SkinFigureProps {
  src?: string | null;
  slim?: boolean;
  height?: number;
  className?: string;
}

export function SkinFigure({ src, slim = false, height = 96, className }: SkinFigureProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const image = useSkinImage(src);
  useEffect(() => {
    const ctx = canvas.current?.getContext('2d');
    if (!ctx) return;
    ctx.imageSmoothingEnabled = false;
    ctx.clearRect(0, 0, FIGURE_WIDTH, FIGURE_HEIGHT);
    if (image) drawBlits(ctx, image, skinFigureBlits(image.naturalHeight || image.height, slim));
  }, [image, slim]);
  return (
    <canvas
      ref={canvas}
      className={className ? `skin-figure ${className}` : 'skin-figure'}
      width={FIGURE_WIDTH}
      height={FIGURE_HEIGHT}
      aria-hidden="true"
      style={{ width: height / 2, height }}
    />
  );
}
