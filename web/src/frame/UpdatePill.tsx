import { AnimatePresence, motion } from 'motion/react';
import { CircleArrowUp } from 'lucide-react';
import { useStore } from 'zustand';

import { DialogStore, UpdaterStore } from '../store';

function pillText(status: string, version: string | undefined, progress: number | null): string | null {
  switch (status) {
    case 'available':
      return `Update to ${version ?? ''}`;
    case 'downloading':
      return `Updating ${Math.round((progress ?? 0) * 100)}%`;
    case 'installing':
      return 'Restarting…';
    default:
      return null;
  }
}

export function UpdatePill() {
  const text = useStore(UpdaterStore, (s) => pillText(s.status, s.update?.version, s.progress));
  return (
    <AnimatePresence>
      {text && (
        <motion.button
          type="button"
          className="update-pill"
          initial={{ opacity: 0, scale: 0.85, x: 8 }}
          animate={{ opacity: 1, scale: 1, x: 0 }}
          exit={{ opacity: 0, scale: 0.85, x: 8 }}
          transition={{ type: 'spring', stiffness: 420, damping: 28 }}
          onClick={() => DialogStore.getState().set({ update: true })}
        >
          <CircleArrowUp />
          {text}
        </motion.button>
      )}
    </AnimatePresence>
  );
}
