// The sizes, counts and schedules of a cape upload, apart from any drawing:
// what kind of picture came, which frames of an animation are kept, how the
// pixel budget thins them and how each round shrinks a strip that is still
// too large.

export const CapeLimits = {
  maxFrames: 48,
  maxWidth: 256,
  maxPixels: 1_572_864,
  maxPngBytes: 1_400_000,
  maxFileBytes: 25_000_000,
  minDelay: 20,
  maxDelay: 5000,
  rounds: 8,
} as const;

// Frames of an animation are drawn no larger than this, each side; a still
// picture keeps its size.
export const MAX_DECODED_SIDE = 1024;
// A frame whose duration nobody knows counts as this long.
export const UNKNOWN_FRAME_US = 100_000;
export const STILL_DELAY_MS = 100;

export const CapeTexts = {
  tooBig: 'That file is over 25 MB. Pick a smaller image or GIF.',
  tooDetailed: 'That cape is too detailed to fit in 1.5 MB, even after shrinking it. Try a shorter or smaller GIF.',
  cantEncode: "Couldn't encode the cape.",
} as const;

export type CapeKind = 'texture' | 'bare' | 'strip' | 'picture';

// How the first frame's size (and the frame count) says the picture is to be
// used.
export function capeKind(w: number, h: number, frameCount: number): CapeKind {
  if (w >= 64 && w % 64 === 0 && h * 2 === w) return 'texture';
  if (w > 0 && w % 46 === 0 && h * 46 === w * 22) return 'bare';
  if (frameCount === 1 && w >= 64 && w % 64 === 0) {
    const half = w / 2;
    if (h > half && h % half === 0 && h / half <= 64) return 'strip';
  }
  return 'picture';
}

export const clampDelay = (ms: number) =>
  Math.min(CapeLimits.maxDelay, Math.max(CapeLimits.minDelay, Number.isFinite(ms) ? ms : CapeLimits.minDelay));

// The frames taken from an animation of `count` frames: evenly spaced, at
// most 48, with the step between them.
export function sampleFrames(count: number): { indices: number[]; step: number } {
  const total = Math.max(1, count);
  const step = Math.max(1, total / CapeLimits.maxFrames);
  const indices: number[] = [];
  for (let i = 0; i < total && indices.length < CapeLimits.maxFrames; i += step) indices.push(Math.floor(i));
  return { indices, step };
}

// One sampled frame stands for `step` frames of the original, so it lasts
// that much longer.
export function sampledDelay(totalUs: number, taken: number, step: number): number {
  if (taken <= 0) return STILL_DELAY_MS;
  const ms = Math.round((totalUs / taken / 1000) * step);
  return ms === 0 ? STILL_DELAY_MS : ms;
}

// A GIF's delay in hundredths of a second; 0 means nobody said.
export const gifFrameUs = (hundredths: number) => (hundredths > 0 ? hundredths * 10_000 : UNKNOWN_FRAME_US);

// The scale animation frames are drawn at: the first of 1, ½, ¼ … at which
// the frame fits a 1024 × 1024 square.
export function decodeScale(w: number, h: number): number {
  let scale = 1;
  while ((w * scale > MAX_DECODED_SIDE || h * scale > MAX_DECODED_SIDE) && scale > 1 / 4096) scale /= 2;
  return scale;
}

// The width of the smallest 64·2ⁿ texture that holds `w` pixels.
export function paddedWidth(w: number): number {
  let width = 64;
  while (width < w) width *= 2;
  return width;
}

// Every second frame (the first, third, …), each shown twice as long.
export function thinned<T>(frames: T[], delay: number): { frames: T[]; delay: number } {
  return {
    frames: frames.filter((_, i) => i % 2 === 0),
    delay: Math.min(CapeLimits.maxDelay, delay * 2),
  };
}

// Thins the frames until all of them together hold no more than the budget's
// pixels.
export function withinPixelBudget<T>(
  frames: T[],
  frameWidth: number,
  frameHeight: number,
  delay: number,
): { frames: T[]; delay: number } {
  let kept = { frames, delay };
  while (kept.frames.length > 1 && kept.frames.length * frameWidth * frameHeight > CapeLimits.maxPixels)
    kept = thinned(kept.frames, kept.delay);
  return kept;
}

// What follows a round whose strip was too large: a rebuild at a smaller
// scale after the first two rounds, then dropping frames.
export type ShrinkStep = { rebuild: number } | 'thin';

export function shrinkAfter(round: number): ShrinkStep {
  if (round === 1) return { rebuild: 3 };
  if (round === 2) return { rebuild: 2 };
  return 'thin';
}

// The service's size of a PNG sent as base64 text.
export const fitsService = (base64: string) => 0.75 * base64.length <= CapeLimits.maxPngBytes;
