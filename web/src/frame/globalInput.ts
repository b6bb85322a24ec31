import { NavigationStore } from '../store';

const MOUSE_BACK = 3;

function allowsContextMenu(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('input, textarea, .selectable') !== null;
}

// Back on Alt+Left and the mouse's back button; the web view's own context
// menu only where text can be edited or selected.
export function installGlobalInput(): () => void {
  const onKey = (e: KeyboardEvent) => {
    if (e.altKey && e.key === 'ArrowLeft') {
      e.preventDefault();
      NavigationStore.getState().back();
    }
  };
  const onMouseUp = (e: MouseEvent) => {
    if (e.button === MOUSE_BACK) {
      e.preventDefault();
      NavigationStore.getState().back();
    }
  };
  const onContextMenu = (e: MouseEvent) => {
    if (!allowsContextMenu(e.target)) e.preventDefault();
  };
  window.addEventListener('keydown', onKey);
  window.addEventListener('mouseup', onMouseUp);
  window.addEventListener('contextmenu', onContextMenu);
  return () => {
    window.removeEventListener('keydown', onKey);
    window.removeEventListener('mouseup', onMouseUp);
    window.removeEventListener('contextmenu', onContextMenu);
  };
}
