import { useEffect, useRef } from 'react';

// Open layers (dialogs, popovers) in the order they opened. Escape belongs to
// the newest one only, so closing a menu inside a dialog leaves the dialog.
const stack: number[] = [];
let nextLayer = 1;

export function isTopLayer(id: number): boolean {
  return stack.length > 0 && stack[stack.length - 1] === id;
}

// While `active`, registers a layer and calls onEscape when Escape is pressed
// and this layer is the newest.
export function useEscapeLayer(active: boolean, onEscape: () => void): void {
  const handler = useRef(onEscape);
  handler.current = onEscape;
  useEffect(() => {
    if (!active) return;
    const id = nextLayer++;
    stack.push(id);
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || !isTopLayer(id)) return;
      e.stopPropagation();
      handler.current();
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      const at = stack.indexOf(id);
      if (at >= 0) stack.splice(at, 1);
    };
  }, [active]);
}
