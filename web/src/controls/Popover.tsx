import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { AnimatePresence, motion } from 'motion/react';

import { classNames } from './classNames';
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

function PopoverLayer({ anchor, onClose, align = 'start', width, className, children }: PopoverProps) {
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

  useEscapeLayer(true, () => close.current());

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
    >
      {children}
    </motion.div>
  );
}
