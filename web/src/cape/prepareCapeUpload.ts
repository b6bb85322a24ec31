import { capeKind, CapeLimits, CapeTexts, clampDelay, fitsService, shrinkAfter, thinned, withinPixelBudget } from './capeLimits';
import type { CapeKind } from './capeLimits';
import { decodeFrames, type DecodedFrames } from './decodeFrames';
import { encodeStrip } from './encodeStrip';
import { capWidth, cutStrip, layoutCape, padBareCape } from './layoutCape';

export interface PreparedCape {
  frames: HTMLCanvasElement[];
  delay: number;
  png: string;
}

// Turns any picture, GIF or ready cape texture into a strip of cape frames
// that the cosmetics service takes, shrinking it round by round until its PNG
// fits.
export async function prepareCapeUpload(file: Blob): Promise<PreparedCape> {
  if (file.size > CapeLimits.maxFileBytes) throw new Error(CapeTexts.tooBig);
  const decoded = await decodeFrames(file);
  const delay = clampDelay(decoded.delay);
  const kind = capeKind(decoded.width, decoded.height, decoded.frames.length);
  const build = (k: number) => budgeted(builder(kind, decoded)(k), delay);

  let shown = build(4);
  let stale = false;
  for (let round = 1; round <= CapeLimits.rounds; round++) {
    // A rebuild that the scale doesn't change can't fit better.
    if (!stale) {
      const png = await encodeStrip(shown.frames);
      if (fitsService(png)) return { frames: shown.frames, delay: Math.round(shown.delay), png };
    }
    const step = shrinkAfter(round);
    if (step === 'thin') {
      if (shown.frames.length <= 1) break;
      shown = thinned(shown.frames, shown.delay);
      stale = false;
    } else {
      stale = kind !== 'picture';
      if (!stale) shown = build(step.rebuild);
    }
  }
  throw new Error(CapeTexts.tooDetailed);
}

function budgeted(frames: HTMLCanvasElement[], delay: number) {
  const first = frames[0];
  return withinPixelBudget(frames, first?.width ?? 0, first?.height ?? 0, delay);
}

function builder(kind: CapeKind, decoded: DecodedFrames): (k: number) => HTMLCanvasElement[] {
  switch (kind) {
    case 'texture':
      return () => decoded.frames.map(capWidth);
    case 'bare':
      return () => decoded.frames.map(padBareCape);
    case 'strip':
      return () => cutStrip(decoded.frames[0]);
    case 'picture':
      return (k) => decoded.frames.map((frame) => layoutCape(frame, k));
  }
}
