import type { ParsedFrameWithoutPatch } from 'gifuct-js';

// A GIF's frames drawn one after another onto one picture, as a viewer shows
// them: each frame's opaque pixels go over what is there, and its disposal
// says what becomes of its area before the next frame (2: cleared, 3: put
// back as it was before the frame).
export class GifCompositor {
  readonly pixels: Uint8ClampedArray;
  private restore: { frame: ParsedFrameWithoutPatch; saved: Uint8ClampedArray } | null = null;
  private pendingClear: ParsedFrameWithoutPatch | null = null;

  constructor(
    readonly width: number,
    readonly height: number,
  ) {
    this.pixels = new Uint8ClampedArray(width * height * 4);
  }

  // Draws `frame` after carrying out the previous frame's disposal; the
  // picture then shows the frame as it appears.
  draw(frame: ParsedFrameWithoutPatch): void {
    this.dispose();
    if (frame.disposalType === 3) this.restore = { frame, saved: this.copyArea(frame) };
    else if (frame.disposalType === 2) this.pendingClear = frame;
    const { left, top, width, height } = frame.dims;
    const table = frame.colorTable;
    const transparent = frame.transparentIndex;
    for (let y = 0; y < height; y++) {
      const py = top + y;
      if (py < 0 || py >= this.height) continue;
      for (let x = 0; x < width; x++) {
        const px = left + x;
        if (px < 0 || px >= this.width) continue;
        const index = frame.pixels[y * width + x];
        if (index === transparent) continue;
        const colour = table[index];
        if (!colour) continue;
        const at = (py * this.width + px) * 4;
        this.pixels[at] = colour[0];
        this.pixels[at + 1] = colour[1];
        this.pixels[at + 2] = colour[2];
        this.pixels[at + 3] = 255;
      }
    }
  }

  private dispose(): void {
    if (this.pendingClear) {
      this.fillArea(this.pendingClear, null);
      this.pendingClear = null;
    }
    if (this.restore) {
      this.fillArea(this.restore.frame, this.restore.saved);
      this.restore = null;
    }
  }

  private forEachRow(frame: ParsedFrameWithoutPatch, fn: (from: number, to: number, row: number) => void) {
    const { left, top, width, height } = frame.dims;
    const x0 = Math.max(0, left);
    const x1 = Math.min(this.width, left + width);
    if (x1 <= x0) return;
    let row = 0;
    for (let y = Math.max(0, top); y < Math.min(this.height, top + height); y++, row++)
      fn((y * this.width + x0) * 4, (y * this.width + x1) * 4, row);
  }

  private copyArea(frame: ParsedFrameWithoutPatch): Uint8ClampedArray {
    const rows: Uint8ClampedArray[] = [];
    this.forEachRow(frame, (from, to) => rows.push(this.pixels.slice(from, to)));
    const size = rows.reduce((n, r) => n + r.length, 0);
    const saved = new Uint8ClampedArray(size);
    let at = 0;
    for (const r of rows) {
      saved.set(r, at);
      at += r.length;
    }
    return saved;
  }

  // Clears the frame's area, or writes back what `saved` held of it.
  private fillArea(frame: ParsedFrameWithoutPatch, saved: Uint8ClampedArray | null): void {
    let at = 0;
    this.forEachRow(frame, (from, to) => {
      if (saved) {
        this.pixels.set(saved.subarray(at, at + (to - from)), from);
        at += to - from;
      } else this.pixels.fill(0, from, to);
    });
  }
}
