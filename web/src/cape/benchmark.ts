// The cape designer's benchmark, loaded only by the test-hooks build: a
// 120-frame 480 × 270 GIF through prepareCapeUpload, against one PNG encode
// of the strip it makes, in the same page.

import { GifWriter } from 'omggif';

import { encodeStrip } from './encodeStrip';
import { prepareCapeUpload } from './prepareCapeUpload';

function benchGif(): Uint8Array<ArrayBuffer> {
  const width = 480;
  const height = 270;
  const frames = 120;
  const palette = Array.from({ length: 64 }, (_, i) => ((i * 0x3f1c2b) & 0xffffff) | 0x101010);
  const buf = new Uint8Array(new ArrayBuffer(width * height * frames + (1 << 20)));
  const gif = new GifWriter(buf, width, height, { palette, loop: 0 });
  const pixels = new Uint8Array(width * height);
  for (let f = 0; f < frames; f++) {
    // Moving diagonal bands with a drifting block, as a short clip has.
    for (let y = 0; y < height; y++)
      for (let x = 0; x < width; x++) {
        const inBlock = Math.abs(x - ((f * 4) % width)) < 40 && Math.abs(y - 135) < 40;
        pixels[y * width + x] = inBlock ? 63 : ((x + y + f * 3) >> 4) % 48;
      }
    gif.addFrame(0, 0, width, height, pixels, { delay: 4 });
  }
  return buf.slice(0, gif.end());
}

export interface CapeBenchRun {
  prepareMs: number;
  baselineMs: number;
  frames: number;
  pngBytes: number;
}

export async function runCapeBench(runs = 5): Promise<CapeBenchRun[]> {
  const file = new File([benchGif()], 'bench.gif', { type: 'image/gif' });
  const out: CapeBenchRun[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    const prepared = await prepareCapeUpload(file);
    const t1 = performance.now();
    await encodeStrip(prepared.frames);
    const t2 = performance.now();
    out.push({ prepareMs: t1 - t0, baselineMs: t2 - t1, frames: prepared.frames.length, pngBytes: prepared.png.length * 0.75 });
  }
  return out;
}
