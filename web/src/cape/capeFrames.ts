import type { QuarnCape } from '../store';

export interface CapeFrames {
  frames: HTMLCanvasElement[];
  delay: number;
}

// Decoded once per cape for the whole run; a failed load is forgotten so a
// later call tries again.
const loaded = new Map<string, Promise<CapeFrames>>();

export function loadCapeFrames(cape: QuarnCape): Promise<CapeFrames> {
  let frames = loaded.get(cape.id);
  if (!frames) {
    frames = cutStrip(cape);
    loaded.set(cape.id, frames);
    frames.catch(() => loaded.delete(cape.id));
  }
  return frames;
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
