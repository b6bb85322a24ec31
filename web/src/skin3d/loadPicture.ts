// A picture for a texture: loaded without credentials, so a picture from
// another origin that allows it can still be drawn onto a canvas.
export function loadPicture(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.crossOrigin = 'anonymous';
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`Couldn't load the picture ${url.slice(0, 80)}`));
    image.src = url;
  });
}
