import { useReply } from './useReply';

// The decoded skin picture, or null while loading, without a source, or when
// it fails to load (the callers then draw a placeholder).
export function useSkinImage(src: string | null | undefined): HTMLImageElement | null {
  return useReply(() => (src ? decoded(src) : null), [src]).value ?? null;
}

function decoded(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.decoding = 'async';
    img.onload = () => resolve(img);
    img.onerror = reject;
    img.src = src;
  });
}
