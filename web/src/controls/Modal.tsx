import { useEffect, useId, useLayoutEffect, useRef, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { AnimatePresence, motion } from 'motion/react';
import { X } from 'lucide-react';

import { classNames } from './classNames';
import { renderIcon, type IconLike } from './icon';
import { holdModal, isTopModal, tabbables, trappedTab } from './focus';
import { IconButton } from './IconButton';
import { useEscapeLayer } from './layers';

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  // The dialog's name for assistive technology where it shows no title of
  // its own.
  label?: string;
  description?: ReactNode;
  icon?: IconLike;
  iconTone?: 'accent' | 'danger' | 'warning';
  size?: 'md' | 'wide' | 'xl';
  footer?: ReactNode;
  dismissable?: boolean;
  className?: string;
  children?: ReactNode;
}

const AUTOFOCUS = '[data-autofocus], input, button:not([data-modal-close])';

export function Modal(props: ModalProps) {
  const scrim = useRef<HTMLDivElement>(null);
  useModalFocus(props.open, scrim);
  return createPortal(
    <AnimatePresence>{props.open && <ModalLayer key="modal" {...props} scrim={scrim} />}</AnimatePresence>,
    document.body,
  );
}

// While open, the page behind is out of reach and Tab goes round the
// dialog; on closing (from its first frame of leaving, so that the page is
// live again) the focus goes back to what had it when the dialog opened.
function useModalFocus(open: boolean, scrim: RefObject<HTMLDivElement | null>) {
  useLayoutEffect(() => {
    const layer = scrim.current;
    if (!open || !layer) return;
    const opener = document.activeElement;
    const release = holdModal(layer);
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Tab' || !isTopModal(layer)) return;
      const dialog = layer.querySelector<HTMLElement>('[role="dialog"]');
      const active = document.activeElement;
      // A layer opened from inside (a select's list) keeps its own Tab.
      if (!dialog || (active && active !== document.body && !layer.contains(active))) return;
      const stops = tabbables(dialog);
      const to = trappedTab(stops.indexOf(active as HTMLElement), stops.length, e.shiftKey);
      e.preventDefault();
      if (to !== null) stops[to].focus();
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      release();
      const now = document.activeElement;
      const lost = !now || now === document.body || layer.contains(now);
      if (lost && opener instanceof HTMLElement && opener.isConnected) opener.focus({ preventScroll: true });
    };
  }, [open, scrim]);
}

function ModalLayer({
  scrim,
  onClose,
  title,
  label,
  description,
  icon,
  iconTone = 'accent',
  size = 'md',
  footer,
  dismissable = true,
  className,
  children,
}: ModalProps & { scrim: RefObject<HTMLDivElement | null> }) {
  const dialog = useRef<HTMLDivElement>(null);
  const titleId = useId();
  useEscapeLayer(true, () => {
    if (dismissable) onClose();
  });

  useEffect(() => {
    const timer = setTimeout(() => {
      // With nothing of that kind yet (a body still loading), the dialog
      // itself holds the focus, so that it is inside.
      const target = dialog.current?.querySelector<HTMLElement>(AUTOFOCUS) ?? dialog.current;
      target?.focus();
    }, 60);
    return () => clearTimeout(timer);
  }, []);

  const hasHead = title != null || icon != null;
  return (
    <motion.div
      ref={scrim}
      className="modal-scrim"
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      exit={{ opacity: 0 }}
      transition={{ duration: 0.18 }}
      onPointerDown={(e) => {
        if (dismissable && e.target === e.currentTarget) onClose();
      }}
    >
      <motion.div
        ref={dialog}
        className={classNames('modal glass', size !== 'md' && `modal--${size}`, className)}
        role="dialog"
        aria-modal="true"
        tabIndex={-1}
        aria-labelledby={title != null ? titleId : undefined}
        aria-label={title == null ? label : undefined}
        initial={{ opacity: 0, scale: 0.96, y: 12 }}
        animate={{ opacity: 1, scale: 1, y: 0 }}
        exit={{ opacity: 0, scale: 0.98, y: 6 }}
        transition={{ type: 'spring', stiffness: 420, damping: 34, mass: 0.8 }}
      >
        {hasHead && (
          <div className="modal-head">
            {icon != null && (
              <div className={classNames('modal-icon', iconTone !== 'accent' && `modal-icon--${iconTone}`)}>
                {renderIcon(icon)}
              </div>
            )}
            <div className="modal-titles grow">
              {title != null && <h2 id={titleId}>{title}</h2>}
              {description != null && <p>{description}</p>}
            </div>
            {dismissable && (
              <IconButton label="Close" tip={false} data-modal-close="" onClick={onClose}>
                <X />
              </IconButton>
            )}
          </div>
        )}
        {children != null && children !== false && <div className="modal-body">{children}</div>}
        {footer != null && <div className="modal-foot">{footer}</div>}
      </motion.div>
    </motion.div>
  );
}
