import { useReply } from '../controls';
import { cachedRequest } from '../store';
import type { QuarnCape } from '../store';

export interface CapeFrames {
  frames: HTMLCanvasElement[];
  delay: number;
}

// Decoded once per cape for the whole run, by cape; a failed load is
// forgotten so a later call tries again.
export const capeFrames = cachedRequest(cutStrip, { keyOf: (cape: QuarnCape) => cape.id });

export const loadCapeFrames = (cape: QuarnCape): Promise<CapeFrames> => capeFrames.get(cape);

// A cape's frames once decoded: null without a cape, while loading, and when
// the picture can't be read.
export function useCapeFrames(cape: QuarnCape | null): CapeFrames | null {
  const id = cape?.id;
  const frames = useReply(
    () => (cape ? loadCapeFrames(cape) : null),
    // Only another cape loads again; a new copy of the same one keeps its frames.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [id],
  );
  return frames.value ?? null;
}

async function cutStrip(cape: QuarnCape): Promise<CapeFrames> {
  const image = await loadImage(cape.url);
  const width = image.naturalWidth;
  const height = Math.floor(width / 2);
  if (width < 1 || height < 1) throw new Error('The cape picture is empty.');
  const count = Math.max(1, Math.min(cape.frames, Math.floor(image.naturalHeight / height)));
  const frames: HTMLCanvasElement[] = [];
  for (let i = 0; i < count; i++) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('No 2D canvas.');
    ctx.drawImage(image, 0, i * height, width, height, 0, 0, width, height);
    frames.push(canvas);
  }
  return { frames, delay: cape.delay };
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.crossOrigin = 'anonymous';
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`Couldn't load ${url}`));
    image.src = url;
  });
}
