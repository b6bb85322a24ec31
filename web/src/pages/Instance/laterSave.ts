// A change sent after a pause in the editing, as one call. The timer is not
// tied to the component that made the change: leaving the tab or the page
// lets it fire all the same, and a window that goes away (pagehide, or the
// page turning hidden) sends whatever still waits at once.

export interface LaterSave<T> {
  // Lays `change` over what waits and restarts the timer.
  change: (change: T) => void;
  // Takes what waits and stops its timer; the caller sends it itself.
  take: () => T | undefined;
  // Sends what waits now.
  flush: () => void;
  waiting: () => boolean;
  // Resolves once the last send has been answered; never rejects.
  settled: () => Promise<void>;
}

const waitingSaves = new Set<() => void>();
let hooked = false;

function hookWindow(): void {
  if (hooked || typeof window === 'undefined') return;
  hooked = true;
  const flushAll = () => [...waitingSaves].forEach((flush) => flush());
  window.addEventListener('pagehide', flushAll);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flushAll();
  });
}

export function laterSave<T>(
  delayMs: number,
  send: (value: T) => Promise<void>,
  merge: (waiting: T, change: T) => T = (_, change) => change,
): LaterSave<T> {
  let value: T | undefined;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let inFlight: Promise<void> = Promise.resolve();

  const stop = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    waitingSaves.delete(flush);
  };
  const take = () => {
    stop();
    const taken = value;
    value = undefined;
    return taken;
  };
  function flush() {
    const taken = take();
    if (taken === undefined) return;
    inFlight = send(taken).catch(() => undefined);
  }
  return {
    change: (change) => {
      value = value === undefined ? change : merge(value, change);
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(flush, delayMs);
      waitingSaves.add(flush);
      hookWindow();
    },
    take,
    flush,
    waiting: () => value !== undefined,
    settled: () => inFlight,
  };
}
