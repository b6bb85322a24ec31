// Where each part of a skin texture lands on the 16 × 32 front view.

export interface SkinBlit {
  sx: number;
  sy: number;
  sw: number;
  sh: number;
  dx: number;
  dy: number;
  mirror?: boolean;
}

export const FIGURE_WIDTH = 16;
export const FIGURE_HEIGHT = 32;

// A texture 32 px high is the old single-layer layout, whose left limbs are
// the right ones mirrored.
export function skinFigureBlits(textureHeight: number, slim: boolean): SkinBlit[] {
  const a = slim ? 3 : 4;
  const legacy = textureHeight <= 32;
  const out: SkinBlit[] = [
    { sx: 8, sy: 8, sw: 8, sh: 8, dx: 4, dy: 0 },
    { sx: 20, sy: 20, sw: 8, sh: 12, dx: 4, dy: 8 },
    { sx: 44, sy: 20, sw: a, sh: 12, dx: 4 - a, dy: 8 },
    legacy
      ? { sx: 44, sy: 20, sw: a, sh: 12, dx: 12, dy: 8, mirror: true }
      : { sx: 36, sy: 52, sw: a, sh: 12, dx: 12, dy: 8 },
    { sx: 4, sy: 20, sw: 4, sh: 12, dx: 4, dy: 20 },
    legacy
      ? { sx: 4, sy: 20, sw: 4, sh: 12, dx: 8, dy: 20, mirror: true }
      : { sx: 20, sy: 52, sw: 4, sh: 12, dx: 8, dy: 20 },
    { sx: 40, sy: 8, sw: 8, sh: 8, dx: 4, dy: 0 },
  ];
  if (!legacy) {
    out.push(
      { sx: 20, sy: 36, sw: 8, sh: 12, dx: 4, dy: 8 },
      { sx: 44, sy: 36, sw: a, sh: 12, dx: 4 - a, dy: 8 },
      { sx: 52, sy: 52, sw: a, sh: 12, dx: 12, dy: 8 },
      { sx: 4, sy: 36, sw: 4, sh: 12, dx: 4, dy: 20 },
      { sx: 4, sy: 52, sw: 4, sh: 12, dx: 8, dy: 20 },
    );
  }
  return out;
}

export const HEAD_BLITS: SkinBlit[] = [
  { sx: 8, sy: 8, sw: 8, sh: 8, dx: 0, dy: 0 },
  { sx: 40, sy: 8, sw: 8, sh: 8, dx: 0, dy: 0 },
];

export interface CanvasLike {
  save(): void;
  restore(): void;
  translate(x: number, y: number): void;
  scale(x: number, y: number): void;
  drawImage(image: CanvasImageSource, sx: number, sy: number, sw: number, sh: number, dx: number, dy: number, dw: number, dh: number): void;
}

export function drawBlits(ctx: CanvasLike, image: CanvasImageSource, blits: SkinBlit[]): void {
  for (const b of blits) {
    if (b.mirror) {
      ctx.save();
      ctx.translate(b.dx + b.sw, b.dy);
      ctx.scale(-1, 1);
      ctx.drawImage(image, b.sx, b.sy, b.sw, b.sh, 0, 0, b.sw, b.sh);
      ctx.restore();
    } else {
      ctx.drawImage(image, b.sx, b.sy, b.sw, b.sh, b.dx, b.dy, b.sw, b.sh);
    }
  }
}

// The same drawing on plain RGBA pixel arrays (opaque-or-transparent source
// over), for checking a layout without a canvas.
export function blitPixels(
  src: { width: number; height: number; data: Uint8ClampedArray },
  blits: SkinBlit[],
  outWidth: number,
  outHeight: number,
): Uint8ClampedArray {
  const out = new Uint8ClampedArray(outWidth * outHeight * 4);
  for (const b of blits) {
    for (let y = 0; y < b.sh; y++) {
      for (let x = 0; x < b.sw; x++) {
        const sx = b.sx + x;
        const sy = b.sy + y;
        if (sx >= src.width || sy >= src.height) continue;
        const si = (sy * src.width + sx) * 4;
        if (src.data[si + 3] === 0) continue;
        const tx = b.dx + (b.mirror ? b.sw - 1 - x : x);
        const ty = b.dy + y;
        if (tx < 0 || ty < 0 || tx >= outWidth || ty >= outHeight) continue;
        out.set(src.data.subarray(si, si + 4), (ty * outWidth + tx) * 4);
      }
    }
  }
  return out;
}
