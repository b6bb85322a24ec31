// Pictures the skin and memories tests upload or seed, made at test time: GIF
// animations written with omggif, and PNG or JPEG pictures drawn by the
// browser.

import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const omggif = await import(
  pathToFileURL(join(process.env.QUARN_WEB_DIR ?? '', 'node_modules', 'omggif', 'omggif.js')).href
);
const GifWriter = omggif.GifWriter ?? omggif.default.GifWriter;

// Sixteen distinct colours.
const PALETTE = [
  0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf, 0xffffff,
  0x000000, 0xffd166, 0x06d6a0, 0x118ab2, 0xef476f,
];

// A GIF of `frames` frames whose pixel (x, y) of frame f has the colour
// paint(f, x, y) (an index into the palette); `delay` in hundredths.
export function gif(width, height, frames, delay, paint) {
  const buf = Buffer.alloc(Math.max(1 << 20, width * height * frames * 2));
  const writer = new GifWriter(buf, width, height, { palette: PALETTE, loop: 0 });
  const pixels = new Uint8Array(width * height);
  for (let f = 0; f < frames; f++) {
    for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) pixels[y * width + x] = paint(f, x, y);
    writer.addFrame(0, 0, width, height, pixels, { delay });
  }
  return buf.subarray(0, writer.end());
}

// Blocks of `block` pixels in colours that change from frame to frame.
export const blocks = (block) => (f, x, y) => (Math.floor(x / block) * 7 + Math.floor(y / block) * 3 + f * 5) % 16;

// A picture drawn in the page: `colours` stacked as bands from the top.
export async function drawn(page, width, height, colours, type = 'image/png') {
  const base64 = await page.evaluate(
    ([w, h, c, t]) => {
      const canvas = document.createElement('canvas');
      canvas.width = w;
      canvas.height = h;
      const ctx = canvas.getContext('2d');
      c.forEach((colour, i) => {
        ctx.fillStyle = colour;
        ctx.fillRect(0, Math.floor((i * h) / c.length), w, Math.ceil(h / c.length));
      });
      return canvas.toDataURL(t, 0.9).split(',')[1];
    },
    [width, height, colours, type],
  );
  return Buffer.from(base64, 'base64');
}

// The width and height of a picture given by its address, read in the page.
export function pictureSize(page, url) {
  return page.evaluate(
    (u) =>
      new Promise((resolve, reject) => {
        const image = new Image();
        image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
        image.onerror = () => reject(new Error('unreadable picture'));
        image.src = u;
      }),
    url,
  );
}
