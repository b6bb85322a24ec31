// The accent the "auto" setting takes from the background picture: the hue
// that is most strongly saturated across the picture, at one fixed chroma so
// the result always reads well as an accent.
export const ACCENT_SAMPLE_WIDTH = 48;
const BUCKETS = 24;
const BUCKET_DEGREES = 360 / BUCKETS;
const CHROMA = 0.492;
const OFFSET = 0.454;

function hueOf(r: number, g: number, b: number): number {
  const max = Math.max(r, g, b);
  const c = max - Math.min(r, g, b);
  if (c === 0) return 0;
  let h: number;
  if (max === r) h = 60 * ((((g - b) / c) % 6 + 6) % 6);
  else if (max === g) h = 60 * ((b - r) / c + 2);
  else h = 60 * ((r - g) / c + 4);
  return h >= 360 ? h - 360 : h;
}

interface Bucket {
  score: number;
  r: number;
  g: number;
  b: number;
  count: number;
}

// `pixels` is RGBA, row by row, `height` rows of the sampled width.
export function accentFromPixels(pixels: ArrayLike<number>, height: number): string | null {
  const buckets: Bucket[] = Array.from({ length: BUCKETS }, () => ({ score: 0, r: 0, g: 0, b: 0, count: 0 }));
  for (let i = 0; i + 3 < pixels.length; i += 4) {
    const R = pixels[i], G = pixels[i + 1], B = pixels[i + 2];
    const r = R / 255, g = G / 255, b = B / 255;
    const max = Math.max(r, g, b);
    const min = Math.min(r, g, b);
    const l = (max + min) / 2;
    const c = max - min;
    if (c < 0.08 || l < 0.12 || l > 0.9) continue;
    const s = c / (1 - Math.abs(2 * l - 1));
    const bucket = buckets[Math.floor(hueOf(r, g, b) / BUCKET_DEGREES) % BUCKETS];
    bucket.score += s * s;
    bucket.r += R;
    bucket.g += G;
    bucket.b += B;
    bucket.count += 1;
  }
  let best = buckets[0];
  for (const bucket of buckets) if (bucket.score > best.score) best = bucket;
  if (best.count === 0 || best.count < (ACCENT_SAMPLE_WIDTH * height) / 60) return null;
  return accentForHue(hueOf(best.r / best.count, best.g / best.count, best.b / best.count));
}

export function accentForHue(h: number): string {
  const x = CHROMA * (1 - Math.abs(((h / 60) % 2) - 1));
  const [r, g, b] =
    h < 60 ? [CHROMA, x, 0]
    : h < 120 ? [x, CHROMA, 0]
    : h < 180 ? [0, CHROMA, x]
    : h < 240 ? [0, x, CHROMA]
    : h < 300 ? [x, 0, CHROMA]
    : [CHROMA, 0, x];
  const hex = (v: number) => Math.round((v + OFFSET) * 255).toString(16).padStart(2, '0');
  return '#' + hex(r) + hex(g) + hex(b);
}

// Reads a loaded picture through a small canvas; a picture the page may not
// read (or a canvas that can't be made) gives no accent.
export function wallpaperAccent(img: HTMLImageElement): string | null {
  try {
    if (!img.naturalWidth || !img.naturalHeight) return null;
    const h = Math.max(1, Math.round((img.naturalHeight / img.naturalWidth) * ACCENT_SAMPLE_WIDTH));
    const canvas = document.createElement('canvas');
    canvas.width = ACCENT_SAMPLE_WIDTH;
    canvas.height = h;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    if (!ctx) return null;
    ctx.drawImage(img, 0, 0, ACCENT_SAMPLE_WIDTH, h);
    return accentFromPixels(ctx.getImageData(0, 0, ACCENT_SAMPLE_WIDTH, h).data, h);
  } catch {
    return null;
  }
}
