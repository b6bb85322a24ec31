// Canvases of the cape designer: made by size, drawn without smoothing
// unless asked.

export function newCanvas(width: number, height: number): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(width));
  canvas.height = Math.max(1, Math.round(height));
  return canvas;
}

export function context2d(canvas: HTMLCanvasElement, smooth = false): CanvasRenderingContext2D {
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('This view has no 2D canvas.');
  ctx.imageSmoothingEnabled = smooth;
  if (smooth) ctx.imageSmoothingQuality = 'high';
  return ctx;
}

// `source` drawn onto a new canvas of the given size.
export function redrawn(source: CanvasImageSource, width: number, height: number, smooth = false) {
  const canvas = newCanvas(width, height);
  context2d(canvas, smooth).drawImage(source, 0, 0, canvas.width, canvas.height);
  return canvas;
}
