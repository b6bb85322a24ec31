import { FilePlus } from 'lucide-react';
import { AnimatePresence, motion } from 'motion/react';
import { useEffect, useRef, useState } from 'react';

import { onFileDrop } from '../../../shell';

// Follows the window's file drags while the tab is shown and enabled, and
// shows the tab's drop overlay while files hover.
export function FileDropWatcher({
  enabled = true,
  text,
  onDrop,
}: {
  enabled?: boolean;
  text: string;
  onDrop: (paths: string[]) => void;
}) {
  const [dragging, setDragging] = useState(false);
  const handler = useRef(onDrop);
  handler.current = onDrop;
  useEffect(() => {
    if (!enabled) return;
    const off = onFileDrop((drop) => {
      if (drop.type === 'enter' || drop.type === 'over') setDragging(true);
      else {
        setDragging(false);
        if (drop.type === 'drop') handler.current(drop.paths);
      }
    });
    return () => {
      // Registered or not yet, the listener goes as soon as it can.
      off.then(
        (unlisten) => unlisten(),
        () => undefined,
      );
      setDragging(false);
    };
  }, [enabled]);
  return (
    <AnimatePresence>
      {dragging && (
        <motion.div
          className="drop-overlay"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          transition={{ duration: 0.15 }}
        >
          <FilePlus aria-hidden="true" />
          <span>{text}</span>
        </motion.div>
      )}
    </AnimatePresence>
  );
}

const endsWith = (ext: string) => (p: string) => p.toLowerCase().endsWith(ext);
export const jarsOf = (paths: string[]) => paths.filter(endsWith('.jar'));
export const zipsOf = (paths: string[]) => paths.filter(endsWith('.zip'));
