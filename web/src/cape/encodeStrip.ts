import { context2d, newCanvas } from './canvas';
import { CapeTexts } from './capeLimits';

// The frames stacked from the top as one PNG, in base64.
export async function encodeStrip(frames: HTMLCanvasElement[]): Promise<string> {
  const first = frames[0];
  if (!first) throw new Error(CapeTexts.cantEncode);
  const strip = newCanvas(first.width, first.height * frames.length);
  const ctx = context2d(strip);
  frames.forEach((frame, i) => ctx.drawImage(frame, 0, i * first.height));
  const blob = await new Promise<Blob | null>((resolve) => {
    try {
      strip.toBlob(resolve, 'image/png');
    } catch {
      resolve(null);
    }
  });
  if (!blob) throw new Error(CapeTexts.cantEncode);
  return base64Of(blob);
}

function base64Of(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result);
      resolve(url.slice(url.indexOf(',') + 1));
    };
    reader.onerror = () => reject(new Error(CapeTexts.cantEncode));
    reader.readAsDataURL(blob);
  });
}
