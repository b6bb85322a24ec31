import { context2d, newCanvas, redrawn } from './canvas';
import { CapeLimits, paddedWidth } from './capeLimits';

// The wing area of the cape texture, 24 × 22 units: "#" is kept.
export const ElytraMask = [
  '.........#########......',
  '..........##............',
  '............########....',
  '............#########...',
  '.............#########..',
  '.............#########..',
  '.............#########..',
  '.............##########.',
  '.............##########.',
  '.............##########.',
  '.............##########.',
  '#.............##########',
  '#.............##########',
  '#.............##########',
  '#.............##########',
  '#.............##########',
  '#..............#########',
  '#..............#########',
  '#..............#########',
  '#...............########',
  '#...............########',
  '#................#######',
] as const;

type Rect = [x: number, y: number, w: number, h: number];

// A texture at most 256 px wide; a wider one redrawn at 256 × 128.
export function capWidth(canvas: HTMLCanvasElement): HTMLCanvasElement {
  if (canvas.width <= CapeLimits.maxWidth) return canvas;
  return redrawn(canvas, CapeLimits.maxWidth, CapeLimits.maxWidth / 2);
}

// A bare cape (46 × 22 proportions) at the top left of a texture of the
// game's layout.
export function padBareCape(frame: HTMLCanvasElement): HTMLCanvasElement {
  const width = paddedWidth(frame.width);
  const canvas = newCanvas(width, width / 2);
  context2d(canvas).drawImage(frame, 0, 0);
  return capWidth(canvas);
}

// A still strip of frames stacked from the top, cut into its frames.
export function cutStrip(strip: HTMLCanvasElement): HTMLCanvasElement[] {
  const w = strip.width;
  const h = w / 2;
  const frames: HTMLCanvasElement[] = [];
  for (let y = 0; y + h <= strip.height; y += h) {
    const frame = newCanvas(w, h);
    context2d(frame).drawImage(strip, 0, y, w, h, 0, 0, w, h);
    frames.push(capWidth(frame));
  }
  return frames;
}

// Draws the part of `src` that fills `to` with its proportions kept,
// centred and cropped.
function cover(ctx: CanvasRenderingContext2D, src: HTMLCanvasElement, [x, y, w, h]: Rect, mirrored = false) {
  const sw = src.width;
  const sh = src.height;
  const scale = Math.max(w / sw, h / sh);
  const cw = w / scale;
  const ch = h / scale;
  const cx = (sw - cw) / 2;
  const cy = (sh - ch) / 2;
  if (!mirrored) {
    ctx.drawImage(src, cx, cy, cw, ch, x, y, w, h);
    return;
  }
  ctx.save();
  ctx.translate(x + w, y);
  ctx.scale(-1, 1);
  ctx.drawImage(src, cx, cy, cw, ch, 0, 0, w, h);
  ctx.restore();
}

// Darkens what was drawn inside `rect`, leaving clear pixels clear.
function shade(ctx: CanvasRenderingContext2D, [x, y, w, h]: Rect, opacity: number) {
  ctx.save();
  ctx.globalCompositeOperation = 'source-atop';
  ctx.fillStyle = `rgba(0, 0, 0, ${opacity})`;
  ctx.fillRect(x, y, w, h);
  ctx.restore();
}

// The cape texture of a picture that isn't one, at scale k: the picture on
// the front, mirrored and darker on the back, its borders on the edges and
// a masked copy on the wings.
export function layoutCape(picture: HTMLCanvasElement, k: number): HTMLCanvasElement {
  const canvas = newCanvas(64 * k, 32 * k);
  const smooth = picture.width > 64 || picture.height > 64;
  const ctx = context2d(canvas, smooth);
  const u = (x: number, y: number, w: number, h: number): Rect => [x * k, y * k, w * k, h * k];
  const pw = picture.width;
  const ph = picture.height;
  const sideW = Math.max(1, pw * 0.06);
  const capH = Math.max(1, ph * 0.04);

  cover(ctx, picture, u(1, 1, 10, 16));
  const back = u(12, 1, 10, 16);
  cover(ctx, picture, back, true);
  shade(ctx, back, 0.45);

  const edges: [src: Rect, to: Rect, opacity: number][] = [
    [[0, 0, sideW, ph], u(0, 1, 1, 16), 0.3],
    [[pw - sideW, 0, sideW, ph], u(11, 1, 1, 16), 0.3],
    [[0, 0, pw, capH], u(1, 0, 10, 1), 0.15],
    [[0, ph - capH, pw, capH], u(11, 0, 10, 1), 0.4],
  ];
  for (const [[sx, sy, sw, sh], to, opacity] of edges) {
    ctx.drawImage(picture, sx, sy, sw, sh, ...to);
    shade(ctx, to, opacity);
  }

  ctx.drawImage(wings(picture, k, smooth), 22 * k, 0);
  return canvas;
}

function wings(picture: HTMLCanvasElement, k: number, smooth: boolean): HTMLCanvasElement {
  const canvas = newCanvas(24 * k, 22 * k);
  const ctx = context2d(canvas, smooth);
  cover(ctx, picture, [12 * k, 0, 12 * k, 22 * k]);
  ctx.drawImage(canvas, 12 * k, 0, 1, 22 * k, 0, 0, 12 * k, 22 * k);
  ElytraMask.forEach((row, y) => {
    for (let x = 0; x < row.length; x++) if (row[x] === '.') ctx.clearRect(x * k, y * k, k, k);
  });
  return canvas;
}
