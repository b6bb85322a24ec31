// The page's own copy of the boot card (index.html) is on screen before the
// scripts run. The boot screen takes its place without a seam: it skips its
// fade-in, and its style-sheet animations go on from where the copy's were.

const STATIC_BOOT = '[data-static-boot]';

// Start times of the copy's running animations, by what they animate.
export type BootClock = Map<string, number>;

function animationKey(a: Animation): string | null {
  if (typeof CSSAnimation === 'undefined' || !(a instanceof CSSAnimation)) return null;
  const effect = a.effect as KeyframeEffect | null;
  const target = effect?.target;
  if (!target) return null;
  return `${a.animationName}|${target.getAttribute('class') ?? ''}|${effect.pseudoElement ?? ''}`;
}

function animationsIn(el: Element): Animation[] {
  return typeof el.getAnimations === 'function' ? el.getAnimations({ subtree: true }) : [];
}

// Null when the page shows no copy (the scripts were loaded some other way).
export function readStaticBoot(): BootClock | null {
  const copy = document.querySelector(STATIC_BOOT);
  if (!copy) return null;
  const clock: BootClock = new Map();
  for (const a of animationsIn(copy)) {
    const key = animationKey(a);
    if (key && typeof a.startTime === 'number') clock.set(key, a.startTime);
  }
  return clock;
}

export function carryOnAnimations(card: Element, clock: BootClock): void {
  for (const a of animationsIn(card)) {
    const key = animationKey(a);
    const start = key ? clock.get(key) : undefined;
    if (start !== undefined) a.startTime = start;
  }
}
