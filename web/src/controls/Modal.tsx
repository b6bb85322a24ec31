import { useEffect, useId, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { AnimatePresence, motion } from 'motion/react';
import { X } from 'lucide-react';

import { classNames } from './classNames';
import { renderIcon, type IconLike } from './icon';
import { IconButton } from './IconButton';
import { useEscapeLayer } from './layers';

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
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
  return createPortal(
    <AnimatePresence>{props.open && <ModalLayer key="modal" {...props} />}</AnimatePresence>,
    document.body,
  );
}

function ModalLayer({
  onClose,
  title,
  description,
  icon,
  iconTone = 'accent',
  size = 'md',
  footer,
  dismissable = true,
  className,
  children,
}: ModalProps) {
  const dialog = useRef<HTMLDivElement>(null);
  const titleId = useId();
  useEscapeLayer(true, () => {
    if (dismissable) onClose();
  });

  useEffect(() => {
    const timer = setTimeout(() => {
      const target = dialog.current?.querySelector<HTMLElement>(AUTOFOCUS);
      target?.focus();
    }, 60);
    return () => clearTimeout(timer);
  }, []);

  const hasHead = title != null || icon != null;
  return (
    <motion.div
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
        aria-labelledby={title != null ? titleId : undefined}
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
