import { useEffect, type RefObject } from 'react';

const fixed = (v: number) => v.toFixed(3);

// The pointer's offset from the window centre, at most once per frame.
export function useParallax(root: RefObject<HTMLElement | null>, enabled: boolean): void {
  useEffect(() => {
    const el = root.current;
    if (!enabled || !el) return;
    let frame = 0;
    let x = 0;
    let y = 0;
    const onMove = (e: PointerEvent) => {
      x = e.clientX;
      y = e.clientY;
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        el.style.setProperty('--px', fixed(x / window.innerWidth - 0.5));
        el.style.setProperty('--py', fixed(y / window.innerHeight - 0.5));
      });
    };
    window.addEventListener('pointermove', onMove, { passive: true });
    return () => {
      window.removeEventListener('pointermove', onMove);
      cancelAnimationFrame(frame);
      el.style.removeProperty('--px');
      el.style.removeProperty('--py');
    };
  }, [root, enabled]);
}
