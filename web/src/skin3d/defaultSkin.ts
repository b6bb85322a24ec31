// A 64 × 64 placeholder skin in the player's colour, for a figure that has no
// skin of its own yet.

type Rect = [x: number, y: number, w: number, h: number];

// Regions of the 64 × 64 layout, by body part (front, sides, top and back of
// each box at once where the colour is the same all round).
const HEAD: Rect = [0, 0, 32, 16];
const BODY: Rect = [16, 16, 24, 16];
const RIGHT_ARM: Rect = [40, 16, 16, 16];
const LEFT_ARM: Rect = [32, 48, 16, 16];
const RIGHT_LEG: Rect = [0, 16, 16, 16];
const LEFT_LEG: Rect = [16, 48, 16, 16];

export function defaultSkinTexture(colour = '#5b7cfa'): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = 64;
  canvas.height = 64;
  const ctx = canvas.getContext('2d');
  if (!ctx) return canvas;
  const fill = (style: string, [x, y, w, h]: Rect) => {
    ctx.fillStyle = style;
    ctx.fillRect(x, y, w, h);
  };

  // Head: skin all round, hair on top, the back and a fringe over the face.
  fill('#d9a77f', HEAD);
  fill('#3a2a22', [8, 0, 16, 8]);
  fill('#3a2a22', [0, 8, 32, 2]);
  fill('#3a2a22', [24, 8, 8, 8]);
  fill('#ffffff', [9, 12, 2, 1]);
  fill('#ffffff', [13, 12, 2, 1]);
  fill('#3b4a8a', [10, 12, 1, 1]);
  fill('#3b4a8a', [13, 12, 1, 1]);
  fill('#b07a5a', [11, 14, 2, 1]);

  // Shirt on the body and the upper arms, with bands and a faint highlight.
  for (const part of [BODY, RIGHT_ARM, LEFT_ARM]) fill(colour, part);
  fill('#2e3d7a', [16, 20, 24, 1]);
  fill('#2e3d7a', [16, 30, 24, 2]);
  fill('rgba(255, 255, 255, 0.12)', [20, 20, 8, 3]);
  // Bare hands below the sleeves.
  fill('#d9a77f', [40, 28, 16, 4]);
  fill('#d9a77f', [32, 60, 16, 4]);

  // Trousers and shoes.
  for (const part of [RIGHT_LEG, LEFT_LEG]) fill('#2b3249', part);
  fill('#17181f', [0, 29, 16, 3]);
  fill('#17181f', [16, 61, 16, 3]);
  return canvas;
}
