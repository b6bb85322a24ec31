import { decompressFrame, parseGIF } from 'gifuct-js';
import { GifWriter } from 'omggif';
import { describe, expect, it } from 'vitest';

import {
  capeKind,
  CapeLimits,
  clampDelay,
  decodeScale,
  gifFrameUs,
  paddedWidth,
  sampledDelay,
  sampleFrames,
  shrinkAfter,
  thinned,
  withinPixelBudget,
} from './capeLimits';
import { GifCompositor } from './gifCompositor';

describe('recognising an upload', () => {
  it.each([
    [64, 32, 1, 'texture'],
    [2048, 1024, 30, 'texture'],
    [46, 22, 1, 'bare'],
    [92, 44, 1, 'bare'],
    [64, 2048, 1, 'strip'],
    [256, 8192, 1, 'strip'],
    // More than 64 frames high, or animated, or not a multiple of half the width.
    [64, 2080, 1, 'picture'],
    [64, 2048, 3, 'picture'],
    [64, 80, 1, 'picture'],
    [1920, 1080, 1, 'picture'],
    [480, 270, 120, 'picture'],
  ] as const)('%i × %i with %i frames is a %s', (w, h, frames, kind) => {
    expect(capeKind(w, h, frames)).toBe(kind);
  });

  it('pads bare capes to the next texture width', () => {
    expect([46, 64, 65, 92, 184, 368].map(paddedWidth)).toEqual([64, 64, 128, 128, 256, 512]);
  });
});

describe('sampling an animation', () => {
  it('takes 48 of 120 frames at a step of 2.5, each lasting 2.5 frames', () => {
    const { indices, step } = sampleFrames(120);
    expect(step).toBe(2.5);
    expect(indices).toHaveLength(48);
    expect(indices.slice(0, 6)).toEqual([0, 2, 5, 7, 10, 12]);
    expect(indices[47]).toBe(117);
    // 48 sampled GIF frames of 4 hundredths each.
    expect(sampledDelay(48 * gifFrameUs(4), 48, step)).toBe(100);
  });

  it('keeps every frame of a short animation', () => {
    expect(sampleFrames(5)).toEqual({ indices: [0, 1, 2, 3, 4], step: 1 });
    expect(sampleFrames(0).indices).toEqual([0]);
  });

  it('counts a GIF delay of 0 as unknown, and an unknown total as 100 ms', () => {
    expect(gifFrameUs(0)).toBe(100_000);
    expect(gifFrameUs(7)).toBe(70_000);
    expect(sampledDelay(0, 3, 1)).toBe(100);
  });

  it('keeps delays between 20 and 5000 ms', () => {
    expect([10, 20, 70, 5000, 9000].map(clampDelay)).toEqual([20, 20, 70, 5000, 5000]);
    expect(thinned([1, 2, 3], 4000)).toEqual({ frames: [1, 3], delay: 5000 });
  });
});

describe('the pixel budget', () => {
  const frames = (n: number) => Array.from({ length: n }, (_, i) => i);

  it('keeps all 64 frames of a 64 × 2048 strip', () => {
    expect(withinPixelBudget(frames(64), 64, 32, 100)).toEqual({ frames: frames(64), delay: 100 });
  });

  it('thins a 256 × 8192 strip to 32 frames at twice the delay', () => {
    const kept = withinPixelBudget(frames(64), 256, 128, 100);
    expect(kept.frames).toHaveLength(32);
    expect(kept.frames.slice(0, 3)).toEqual([0, 2, 4]);
    expect(kept.delay).toBe(200);
    expect(32 * 256 * 128).toBeLessThanOrEqual(CapeLimits.maxPixels);
  });

  it('keeps a single frame however large', () => {
    expect(withinPixelBudget([0], 4096, 2048, 100).frames).toEqual([0]);
  });
});

describe('shrinking round by round', () => {
  it('rebuilds at scales 3 and 2, then drops frames', () => {
    expect([1, 2, 3, 4, 7].map(shrinkAfter)).toEqual([{ rebuild: 3 }, { rebuild: 2 }, 'thin', 'thin', 'thin']);
  });
});

describe('drawing animation frames at a size the view can hold', () => {
  it.each([
    [480, 270, 1],
    [1024, 1024, 1],
    [2048, 1024, 0.5],
    [1025, 10, 0.5],
    [4600, 2200, 0.125],
  ])('%i × %i at %f', (w, h, scale) => {
    expect(decodeScale(w, h)).toBe(scale);
  });
});

// A 4 × 4 GIF of four frames over a red background: a green square that is
// then cleared (disposal 2), a blue pixel whose area is put back (disposal
// 3), and a last frame with no delay.
function fixtureGif(): ArrayBuffer {
  const palette = [0xff0000, 0x00ff00, 0x0000ff, 0x000000];
  const buf = new Uint8Array(4096);
  const gif = new GifWriter(buf, 4, 4, { palette, loop: 0 });
  gif.addFrame(0, 0, 4, 4, new Array(16).fill(0), { delay: 5 });
  gif.addFrame(1, 1, 2, 2, [1, 1, 1, 1], { delay: 5, disposal: 2 });
  gif.addFrame(0, 0, 2, 2, [2, 3, 3, 3], { delay: 5, disposal: 3, transparent: 3 });
  gif.addFrame(3, 3, 1, 1, [1], { delay: 0 });
  return buf.slice(0, gif.end()).buffer;
}

const RED = [255, 0, 0, 255];
const GREEN = [0, 255, 0, 255];
const BLUE = [0, 0, 255, 255];
const CLEAR = [0, 0, 0, 0];

function pixel(c: GifCompositor, x: number, y: number) {
  const at = (y * c.width + x) * 4;
  return [...c.pixels.slice(at, at + 4)];
}

describe('our GIF compositor', () => {
  it('honours each disposal and reads the delays', () => {
    const gif = parseGIF(fixtureGif());
    const frames = gif.frames.filter((f) => 'image' in f) as Parameters<typeof decompressFrame>[0][];
    const c = new GifCompositor(gif.lsd.width, gif.lsd.height);
    const seen: number[][][] = [];
    for (const f of frames) {
      c.draw(decompressFrame(f, gif.gct, false));
      seen.push([pixel(c, 0, 0), pixel(c, 1, 1), pixel(c, 2, 2), pixel(c, 3, 3)]);
    }
    expect(seen[0]).toEqual([RED, RED, RED, RED]);
    expect(seen[1]).toEqual([RED, GREEN, GREEN, RED]);
    // The green square is gone; the blue pixel's transparent neighbours
    // leave the cleared pixel under them clear.
    expect(seen[2]).toEqual([BLUE, CLEAR, CLEAR, RED]);
    // The blue frame's area is back as it was before it.
    expect(seen[3]).toEqual([RED, CLEAR, CLEAR, GREEN]);
    expect(frames.map((f) => gifFrameUs(f.gce?.delay ?? 0))).toEqual([50_000, 50_000, 50_000, 100_000]);
  });
});
