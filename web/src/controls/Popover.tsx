import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
  type RefObject,
} from 'react';
import { createPortal } from 'react-dom';
import { AnimatePresence, motion, useIsPresent } from 'motion/react';

import { classNames } from './classNames';
import { menuItems, menuKeyTarget } from './focus';
import { useEscapeLayer } from './layers';
import { placePopover, type Placement } from './placement';

export type PopoverAnchor = HTMLElement | null | RefObject<HTMLElement | null>;

export interface PopoverProps {
  anchor: PopoverAnchor;
  open: boolean;
  onClose: () => void;
  align?: 'start' | 'end';
  width?: number | 'anchor';
  className?: string;
  // A menu-like panel: opening it moves the focus to its chosen item, else
  // its first; the arrow keys, Home and End walk its buttons.
  menu?: boolean;
  children?: ReactNode;
}

export function anchorElement(anchor: PopoverAnchor): HTMLElement | null {
  if (!anchor) return null;
  if (anchor instanceof HTMLElement) return anchor;
  return anchor.current ?? null;
}

export function Popover(props: PopoverProps) {
  return createPortal(
    <AnimatePresence>{props.open && <PopoverLayer key="popover" {...props} />}</AnimatePresence>,
    document.body,
  );
}

function focusInside(panel: HTMLElement | null): boolean {
  const active = document.activeElement;
  return panel !== null && (!active || active === document.body || panel.contains(active));
}

function PopoverLayer({ anchor, onClose, align = 'start', width, className, menu = false, children }: PopoverProps) {
  const panel = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<Placement | null>(null);
  const close = useRef(onClose);
  close.current = onClose;

  const measure = useCallback(() => {
    const el = anchorElement(anchor);
    if (!el) return;
    const r = el.getBoundingClientRect();
    setPlace(placePopover(r, { width: window.innerWidth, height: window.innerHeight }, width, align));
  }, [anchor, width, align]);

  useLayoutEffect(measure, [measure]);
  // The anchor's tooltip would show under the open panel: the style sheet
  // hides it while the anchor is marked.
  useLayoutEffect(() => {
    const el = anchorElement(anchor);
    el?.setAttribute('data-popover-open', '');
    return () => el?.removeAttribute('data-popover-open');
  }, [anchor]);
  useEffect(() => {
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, [measure]);

  useEffect(() => {
    const onDown = (e: PointerEvent) => {
      const target = e.target as Node | null;
      if (!target) return;
      if (panel.current?.contains(target)) return;
      if (anchorElement(anchor)?.contains(target)) return;
      close.current();
    };
    document.addEventListener('pointerdown', onDown, true);
    return () => document.removeEventListener('pointerdown', onDown, true);
  }, [anchor]);

  // Closed from the keyboard, or by choosing inside it, the panel gives the
  // focus back to its anchor, so that it isn't lost with the panel.
  const closeToAnchor = () => {
    close.current();
    anchorElement(anchor)?.focus({ preventScroll: true });
  };
  useEscapeLayer(true, closeToAnchor);

  const placed = place !== null;
  useLayoutEffect(() => {
    const el = panel.current;
    if (!menu || !placed || !el) return;
    const items = menuItems(el);
    const chosen = items.find((i) => i.matches('[aria-checked="true"], [aria-selected="true"], [aria-pressed="true"]'));
    (chosen ?? items[0])?.focus({ preventScroll: true });
  }, [menu, placed]);

  // The keys handled here go no further: a panel inside a dialog must not
  // walk the dialog's Tab round too.
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Tab') {
      e.preventDefault();
      e.stopPropagation();
      closeToAnchor();
      return;
    }
    const el = panel.current;
    if (!menu || !el) return;
    const items = menuItems(el);
    const to = menuKeyTarget(e.key, items.indexOf(document.activeElement as HTMLElement), items.length);
    if (to === null) return;
    e.preventDefault();
    e.stopPropagation();
    items[to].focus();
  };
  // A choice made in a menu hands the focus back before the choice runs,
  // so that a dialog it opens gives it back there when it closes.
  const onClickCapture = (e: MouseEvent<HTMLDivElement>) => {
    const item = (e.target as HTMLElement).closest<HTMLButtonElement>('button[role^="menuitem"]');
    if (item && !item.disabled && focusInside(panel.current)) anchorElement(anchor)?.focus({ preventScroll: true });
  };
  // However else it closes, the focus it held isn't lost with it.
  const present = useIsPresent();
  useLayoutEffect(() => {
    if (!present && focusInside(panel.current)) anchorElement(anchor)?.focus({ preventScroll: true });
  }, [present, anchor]);

  const shift = place?.up ? 4 : -4;
  return (
    <motion.div
      ref={panel}
      className={classNames('popover glass', className)}
      style={{
        position: 'fixed',
        left: place?.left ?? 0,
        top: place?.top,
        bottom: place?.bottom,
        // Without a width the panel keeps its natural size; 220 px only
        // serves to place it.
        width: width === undefined ? undefined : place?.width,
        maxHeight: place?.maxHeight,
        transformOrigin: place?.origin,
        visibility: place ? undefined : 'hidden',
      }}
      initial={{ opacity: 0, scale: 0.97, y: shift }}
      animate={{ opacity: 1, scale: 1, y: 0, transition: { type: 'spring', stiffness: 520, damping: 36 } }}
      exit={{ opacity: 0, transition: { duration: 0.1 } }}
      onKeyDown={onKeyDown}
      onClickCapture={onClickCapture}
    >
      {children}
    </motion.div>
  );
}
