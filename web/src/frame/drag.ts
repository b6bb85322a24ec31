import type { MouseEvent } from 'react';

import { appWindow } from '../shell';

const INTERACTIVE = 'button, a, input, textarea, select, [role="button"], [data-no-drag]';

function onControl(e: MouseEvent): boolean {
  return e.target instanceof Element && e.target.closest(INTERACTIVE) !== null;
}

// A press on a drag region (not on a control inside it) moves the window.
export function startDragging(e: MouseEvent): void {
  if (e.button !== 0 || onControl(e)) return;
  appWindow.startDragging().catch(() => {});
}

export function toggleMaximize(e: MouseEvent): void {
  if (onControl(e)) return;
  appWindow.toggleMaximize().catch(() => {});
}
