import { createPortal } from 'react-dom';
import { useStore } from 'zustand';
import { AnimatePresence, motion } from 'motion/react';
import { CircleCheck, CircleX, Info, TriangleAlert } from 'lucide-react';

import { ToastStore } from '../store';

const icons = { success: CircleCheck, error: CircleX, warning: TriangleAlert, info: Info };

export function ToastViewport() {
  const toasts = useStore(ToastStore, (s) => s.toasts);
  const dismiss = useStore(ToastStore, (s) => s.dismiss);
  // A layer of its own beside the page and the dialogs, which an open
  // dialog leaves live: a failure shown while one is open is still heard.
  return createPortal(
    <div className="toasts" aria-live="polite" data-live-layer="">
      {/* Toasts already up when the viewport mounts appear without animating. */}
      <AnimatePresence initial={false}>
        {toasts.map((t) => {
          const Icon = icons[t.kind] ?? Info;
          return (
            <motion.div
              key={t.id}
              layout
              className={`toast glass toast--${t.kind}`}
              role={t.kind === 'error' ? 'alert' : 'status'}
              initial={{ opacity: 0, x: 40, scale: 0.96 }}
              animate={{ opacity: 1, x: 0, scale: 1 }}
              exit={{ opacity: 0, x: 40, scale: 0.96, transition: { duration: 0.18 } }}
              transition={{ type: 'spring', stiffness: 420, damping: 32 }}
              onClick={() => dismiss(t.id)}
            >
              <Icon className="toast-icon" aria-hidden="true" />
              <div className="toast-text grow">
                <div className="toast-title">{t.title}</div>
                {t.body && <div className="toast-body selectable">{t.body}</div>}
              </div>
              {t.action && (
                <button
                  type="button"
                  className="toast-action"
                  onClick={(e) => {
                    e.stopPropagation();
                    t.action?.run();
                    dismiss(t.id);
                  }}
                >
                  {t.action.label}
                </button>
              )}
            </motion.div>
          );
        })}
      </AnimatePresence>
    </div>,
    document.body,
  );
}
