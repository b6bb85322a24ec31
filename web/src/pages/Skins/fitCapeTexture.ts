// The texture size an OptiFine cape picture is padded to: the game's 64 × 32
// layout, doubled until the picture fits.
export function fittedCapeSize(width: number, height: number): { width: number; height: number } {
  let w = 64;
  let h = 32;
  while (w < width || h < height) {
    w *= 2;
    h *= 2;
  }
  return { width: w, height: h };
}

// The picture unchanged when it has a texture's size, else drawn at the top
// left of a clear texture of the next size up, as a PNG data URL.
export async function fitCapeTexture(url: string): Promise<string> {
  const image = await new Promise<HTMLImageElement>((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error("Couldn't read the cape picture."));
    img.src = url;
  });
  const size = fittedCapeSize(image.naturalWidth, image.naturalHeight);
  if (size.width === image.naturalWidth && size.height === image.naturalHeight) return url;
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = canvas.getContext('2d');
  if (!ctx) return url;
  ctx.drawImage(image, 0, 0);
  return canvas.toDataURL('image/png');
}
