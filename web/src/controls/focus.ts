// Where the keyboard goes inside layered controls: the elements Tab reaches,
// the next item of a menu, and what an open dialog leaves out of reach.

const FOCUSABLE =
  'a[href], button:not(:disabled), input:not(:disabled):not([type="hidden"]), select:not(:disabled), ' +
  'textarea:not(:disabled), video[controls], [tabindex]:not([tabindex="-1"]), [contenteditable="true"]';

function shown(el: HTMLElement): boolean {
  return el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden' && !el.closest('[inert]');
}

// The elements inside `root` that Tab stops at, in document order.
export function tabbables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => el.tabIndex >= 0 && shown(el));
}

// The items of a menu-like panel that the arrow keys walk: its enabled
// buttons.
export function menuItems(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>('button:not(:disabled)')].filter(shown);
}

// The item a key moves to from `at` (-1: none has the focus) among `count`,
// or null for a key that doesn't move. Down and Up wrap round the ends.
export function menuKeyTarget(key: string, at: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case 'ArrowDown':
      return at < 0 ? 0 : (at + 1) % count;
    case 'ArrowUp':
      return at < 0 ? count - 1 : (at - 1 + count) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}

// Where Tab goes from `at` among the `count` tabbable elements of a dialog
// (-1: the focus is outside them): the next or previous one, round the ends.
export function trappedTab(at: number, count: number, backwards: boolean): number | null {
  if (count === 0) return null;
  if (at < 0) return backwards ? count - 1 : 0;
  return backwards ? (at - 1 + count) % count : (at + 1) % count;
}

// Open modal dialogs, oldest first, each by its outermost element (a child
// of the body). While one is open everything of the body before it is inert
// (the page, the title bar, older dialogs) but the layers that stay live
// (the toasts); what opens after it, as a list of its own select, stays
// reachable.
const modals: HTMLElement[] = [];
const madeInert = new Set<Element>();

function applyInert() {
  const top = modals[modals.length - 1];
  const wanted = new Set<Element>();
  if (top)
    for (const child of document.body.children)
      if (
        child !== top &&
        !child.hasAttribute('data-live-layer') &&
        child.compareDocumentPosition(top) & Node.DOCUMENT_POSITION_FOLLOWING
      )
        wanted.add(child);
  for (const el of madeInert)
    if (!wanted.has(el)) {
      el.removeAttribute('inert');
      madeInert.delete(el);
    }
  for (const el of wanted)
    if (!el.hasAttribute('inert')) {
      el.setAttribute('inert', '');
      madeInert.add(el);
    }
}

// Holds `layer` as an open modal dialog until the returned function is
// called.
export function holdModal(layer: HTMLElement): () => void {
  modals.push(layer);
  applyInert();
  return () => {
    const at = modals.indexOf(layer);
    if (at >= 0) modals.splice(at, 1);
    applyInert();
  };
}

export function isTopModal(layer: HTMLElement | null): boolean {
  return layer !== null && modals[modals.length - 1] === layer;
}
