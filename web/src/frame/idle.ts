import { appWindow } from '../shell';
import { InstancesStore, type IdleWatcher } from '../store';

// While the game plays, or nobody is looking, the ambient background stops
// animating (the style sheet pauses `ambient` elements under data-idle).
export const IDLE_AFTER_MS = 60_000;
const CHECK_EVERY_MS = 5_000;
const INPUT_EVENTS = ['pointermove', 'pointerdown', 'keydown', 'wheel'] as const;

let lastInput = Date.now();
let minimized = false;
let focused = true;
let written: string | null = null;
let started = false;

function isIdle(now: number): boolean {
  return (
    Object.keys(InstancesStore.getState().running).length > 0 ||
    document.hidden ||
    minimized ||
    !focused ||
    now - lastInput >= IDLE_AFTER_MS
  );
}

// Writes `data-idle` on the root only when it changes; a known minimized
// state (read after a resize of the window) is taken first.
export function evaluateIdle(isMinimized?: boolean): void {
  if (isMinimized !== undefined) minimized = isMinimized;
  const value = isIdle(Date.now()) ? 'true' : 'false';
  if (value === written) return;
  written = value;
  document.documentElement.setAttribute('data-idle', value);
}

function onInput(): void {
  lastInput = Date.now();
  if (written === 'true') evaluateIdle();
}

function setFocused(value: boolean): void {
  focused = value;
  evaluateIdle();
}

// Once per run; the watchers are never removed. The event bridge adds the
// visibility, resize and running-game re-evaluations.
export function startActivityWatchers(): void {
  if (started) return;
  started = true;
  lastInput = Date.now();
  focused = document.hasFocus();
  for (const name of INPUT_EVENTS) window.addEventListener(name, onInput, { passive: true, capture: true });
  window.addEventListener('focus', () => setFocused(true));
  window.addEventListener('blur', () => setFocused(false));
  setInterval(evaluateIdle, CHECK_EVERY_MS);
  appWindow.isMinimized().then(evaluateIdle, () => evaluateIdle());
}

export const idleWatcher: IdleWatcher = { start: startActivityWatchers, evaluate: evaluateIdle };
