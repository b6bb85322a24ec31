// What waits for the first frame: the page paints its boot card flat first,
// and the background's layers, the glass blur and the 3D figure come after.

// Runs `fn` once the frame being prepared now is on screen; the returned
// function cancels it.
export function afterNextPaint(fn: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(fn, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

// Runs `fn` after the next frame once the page has a moment to spare (at
// most `timeoutMs` later), where the view can tell; else right after that
// frame.
export function whenIdle(fn: () => void, timeoutMs = 1500): () => void {
  let idle: number | undefined;
  const cancelPaint = afterNextPaint(() => {
    if (typeof window.requestIdleCallback === 'function') idle = window.requestIdleCallback(fn, { timeout: timeoutMs });
    else fn();
  });
  return () => {
    cancelPaint();
    if (idle !== undefined) window.cancelIdleCallback(idle);
  };
}

// The style sheet keeps the heavy effects off until this is set.
export function startEffects(): () => void {
  return afterNextPaint(() => {
    document.documentElement.dataset.effects = 'on';
  });
}

// A machine that can only draw in software: the window paints without
// compositing and says so before the page's first frame.
export function softwareRendering(): boolean {
  return document.documentElement.dataset.render === 'software';
}
