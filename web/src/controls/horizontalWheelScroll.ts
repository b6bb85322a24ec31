export interface WheelStrip {
  scrollLeft: number;
  scrollWidth: number;
  clientWidth: number;
}

export interface WheelLike {
  deltaX: number;
  deltaY: number;
  ctrlKey: boolean;
}

// How far a vertical wheel turn should move the strip sideways, or null when
// the page should scroll as usual instead.
export function wheelShift(strip: WheelStrip, e: WheelLike): number | null {
  if (e.ctrlKey || e.deltaY === 0 || Math.abs(e.deltaX) > Math.abs(e.deltaY)) return null;
  const max = strip.scrollWidth - strip.clientWidth;
  if (max <= 0) return null;
  if (e.deltaY < 0 && strip.scrollLeft <= 0) return null;
  if (e.deltaY > 0 && strip.scrollLeft >= max - 1) return null;
  return e.deltaY;
}

// A ref callback for a sideways-scrolling strip; the listener is not passive
// so a consumed wheel turn does not also scroll the page.
export function horizontalWheelScroll(el: HTMLElement | null): (() => void) | undefined {
  if (!el) return undefined;
  const onWheel = (e: WheelEvent) => {
    const shift = wheelShift(el, e);
    if (shift === null) return;
    e.preventDefault();
    el.scrollLeft += shift;
  };
  el.addEventListener('wheel', onWheel, { passive: false });
  return () => el.removeEventListener('wheel', onWheel);
}
