import { decompressFrame, parseGIF } from 'gifuct-js';

import { context2d, newCanvas, redrawn } from './canvas';
import { decodeScale, gifFrameUs, sampledDelay, sampleFrames, STILL_DELAY_MS, UNKNOWN_FRAME_US } from './capeLimits';
import { GifCompositor } from './gifCompositor';

// The frames of a picture or animation, at most 48, with the delay between
// them; `width` × `height` is the picture's own size, which a large
// animation's frames are drawn smaller than.
export interface DecodedFrames {
  frames: HTMLCanvasElement[];
  delay: number;
  width: number;
  height: number;
}

export const UNREADABLE = "That file isn't a picture Quarn can read.";

// Animations through the view's own decoder where it has one; GIFs through
// our own where it hasn't (WebKitGTK), or where it fails; anything else as
// one still picture.
export async function decodeFrames(file: Blob): Promise<DecodedFrames> {
  const type = file.type.toLowerCase();
  if (imageDecoder() && /gif|webp|png/.test(type)) {
    try {
      return await decodeWithImageDecoder(file);
    } catch {
      // falls through to the other decoders
    }
  }
  if (type.includes('gif')) {
    try {
      return await decodeGif(await file.arrayBuffer());
    } catch {
      // falls through to a still picture
    }
  }
  return decodeStill(file);
}

// Our own GIF decoder: every frame up to the last sampled one is drawn in
// turn onto one picture, and the sampled ones are kept.
export async function decodeGif(bytes: ArrayBuffer): Promise<DecodedFrames> {
  const gif = parseGIF(bytes);
  const images = gif.frames.filter((f): f is GifImageFrame => 'image' in f);
  if (images.length === 0) throw new Error('No frames.');
  const { width, height } = gif.lsd;
  const { indices, step } = sampleFrames(images.length);
  const scale = images.length > 1 ? decodeScale(width, height) : 1;
  const picture = new GifCompositor(width, height);
  const work = newCanvas(width, height);
  const workCtx = context2d(work);
  const frames: HTMLCanvasElement[] = [];
  let totalUs = 0;
  let next = 0;
  for (let i = 0; i < images.length && next < indices.length; i++) {
    picture.draw(decompressFrame(images[i], gif.gct, false));
    if (i !== indices[next]) continue;
    while (indices[next] === i) next++;
    workCtx.putImageData(new ImageData(picture.pixels.slice(), width, height), 0, 0);
    frames.push(scale === 1 ? redrawn(work, width, height) : redrawn(work, width * scale, height * scale));
    totalUs += gifFrameUs(images[i].gce?.delay ?? 0);
  }
  return { frames, delay: sampledDelay(totalUs, frames.length, step), width, height };
}

type GifImageFrame = Parameters<typeof decompressFrame>[0];

async function decodeWithImageDecoder(file: Blob): Promise<DecodedFrames> {
  const Decoder = imageDecoder()!;
  const decoder = new Decoder({ data: await file.arrayBuffer(), type: file.type });
  try {
    await decoder.tracks.ready;
    await decoder.completed.catch(() => undefined);
    const count = decoder.tracks.selectedTrack?.frameCount || 1;
    const { indices, step } = sampleFrames(count);
    const frames: HTMLCanvasElement[] = [];
    let width = 0;
    let height = 0;
    let scale = 1;
    let totalUs = 0;
    for (const frameIndex of indices) {
      const { image } = await decoder.decode({ frameIndex });
      try {
        if (frames.length === 0) {
          width = image.displayWidth;
          height = image.displayHeight;
          scale = count > 1 ? decodeScale(width, height) : 1;
        }
        frames.push(redrawn(image, width * scale, height * scale));
        totalUs += image.duration ?? UNKNOWN_FRAME_US;
      } finally {
        image.close();
      }
    }
    return { frames, delay: sampledDelay(totalUs, frames.length, step), width, height };
  } finally {
    decoder.close();
  }
}

async function decodeStill(file: Blob): Promise<DecodedFrames> {
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    throw new Error(UNREADABLE);
  }
  try {
    const canvas = newCanvas(bitmap.width, bitmap.height);
    context2d(canvas).drawImage(bitmap, 0, 0);
    return { frames: [canvas], delay: STILL_DELAY_MS, width: bitmap.width, height: bitmap.height };
  } finally {
    bitmap.close();
  }
}

// The part of WebCodecs' ImageDecoder used here; absent in WebKitGTK.
interface DecodedImage {
  image: CanvasImageSource & { displayWidth: number; displayHeight: number; duration: number | null; close(): void };
}
interface ImageDecoderLike {
  tracks: { ready: Promise<void>; selectedTrack: { frameCount: number } | null };
  completed: Promise<void>;
  decode(options: { frameIndex: number }): Promise<DecodedImage>;
  close(): void;
}
type ImageDecoderClass = new (init: { data: ArrayBuffer; type: string }) => ImageDecoderLike;

function imageDecoder(): ImageDecoderClass | undefined {
  return (globalThis as { ImageDecoder?: ImageDecoderClass }).ImageDecoder;
}
