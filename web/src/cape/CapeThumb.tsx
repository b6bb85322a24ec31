import { useEffect, useRef } from 'react';
import type { CapeFrames } from './capeFrames';

const Width = 30;
const Height = 48;

// The front face of a cape, animated frame by frame.
export function CapeThumb({ frames }: { frames: CapeFrames | null | undefined }) {
  const ref = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const ctx = ref.current?.getContext('2d');
    if (!ctx) return;
    ctx.imageSmoothingEnabled = false;
    ctx.clearRect(0, 0, Width, Height);
    if (!frames || frames.frames.length === 0) return;
    let index = 0;
    const draw = () => {
      const frame = frames.frames[index];
      // The front face sits at (1, 1), 10 × 16, in units of the 64-wide texture.
      const unit = frame.width / 64;
      ctx.clearRect(0, 0, Width, Height);
      ctx.drawImage(frame, unit, unit, 10 * unit, 16 * unit, 0, 0, Width, Height);
    };
    draw();
    if (frames.frames.length < 2) return;
    const timer = setInterval(() => {
      index = (index + 1) % frames.frames.length;
      draw();
    }, Math.max(30, frames.delay));
    return () => clearInterval(timer);
  }, [frames]);

  return <canvas ref={ref} width={Width} height={Height} aria-hidden />;
}
