export interface AnchorRect {
  left: number;
  right: number;
  top: number;
  bottom: number;
  width: number;
}

export interface Placement {
  left: number;
  width: number;
  // Downward panels are placed by their top edge, upward ones by their bottom
  // edge (distance from the window's bottom), so their height can vary.
  top?: number;
  bottom?: number;
  maxHeight: number;
  up: boolean;
  origin: string;
}

const DEFAULT_WIDTH = 220;
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export function placePopover(
  anchor: AnchorRect,
  view: { width: number; height: number },
  width: number | 'anchor' | undefined,
  align: 'start' | 'end' = 'start',
): Placement {
  const w = width === 'anchor' ? anchor.width : (width ?? DEFAULT_WIDTH);
  const below = view.height - anchor.bottom - 12;
  const above = anchor.top - 12;
  const up = below < 220 && above > below;
  const maxHeight = clamp(up ? above : below, 120, 360);
  const wanted = align === 'end' ? anchor.right - w : anchor.left;
  // On a window narrower than the panel, the left margin wins.
  const left = Math.max(8, Math.min(wanted, view.width - 8 - w));
  const origin = `${align === 'end' ? 'right' : 'left'} ${up ? 'bottom' : 'top'}`;
  return up
    ? { left, width: w, bottom: view.height - anchor.top + 6, maxHeight, up, origin }
    : { left, width: w, top: anchor.bottom + 6, maxHeight, up, origin };
}
