// Tells whether the 3D view should stop drawing: the page is hidden, or the
// app is idle (the root's data-idle, kept by the frame's idle watcher).
export function shouldPause(): boolean {
  return document.hidden || document.documentElement.getAttribute('data-idle') === 'true';
}

// Calls `onChange` now and at every change; returns the function that stops.
export function watchPause(onChange: (paused: boolean) => void): () => void {
  let last = shouldPause();
  onChange(last);
  const check = () => {
    const now = shouldPause();
    if (now === last) return;
    last = now;
    onChange(now);
  };
  const idle = new MutationObserver(check);
  idle.observe(document.documentElement, { attributes: true, attributeFilter: ['data-idle'] });
  document.addEventListener('visibilitychange', check);
  return () => {
    idle.disconnect();
    document.removeEventListener('visibilitychange', check);
  };
}
