import { Play, Square } from 'lucide-react';
import { motion } from 'motion/react';
import { useRef } from 'react';
import { useStore } from 'zustand';
import { ProgressRing, classNames } from '../controls';
import { InstancesStore, runningTaskFor, TasksStore } from '../store';
import type { InstanceView } from '../store';
import { playButtonView } from './playButtonView';
import { playInstance, stopGame } from './playInstance';
import { useNow } from './useNow';
import './play-button.css';

export type PlayButtonSize = 'lg' | 'md' | 'sm';

export function PlayButton({ instance, size = 'lg' }: { instance: InstanceView; size?: PlayButtonSize }) {
  const running = useStore(InstancesStore, (s) => s.running[instance.id]);
  const task = useStore(TasksStore, (s) => runningTaskFor(s.tasks, instance.id));
  const now = useNow(1000, Boolean(running));
  const view = playButtonView(instance, running, task, now);
  const busy = view.mode === 'busy';
  // A second press while the launch call is still on its way would only be
  // refused as "already starting".
  const starting = useRef(false);

  const press = () => {
    if (view.mode === 'running') {
      void stopGame(instance.id);
      return;
    }
    if (busy || starting.current) return;
    starting.current = true;
    void playInstance(instance.id).finally(() => {
      starting.current = false;
    });
  };

  return (
    <motion.button
      type="button"
      className={classNames(
        'play-btn',
        `play-btn--${size}`,
        view.mode === 'running' && 'play-btn--running',
        busy && 'play-btn--busy',
      )}
      aria-busy={busy || undefined}
      whileTap={busy ? undefined : { scale: 0.97 }}
      onClick={press}
    >
      {busy && view.progress !== null && (
        <span
          className="play-btn-fill"
          aria-hidden
          style={{ transform: `scaleX(${Math.min(1, Math.max(0, view.progress))})` }}
        />
      )}
      <span className="play-btn-icon">
        {busy ? (
          <ProgressRing value={view.progress ?? undefined} size={size === 'lg' ? 24 : 18} label={view.label} />
        ) : view.mode === 'running' ? (
          <Square fill="currentColor" />
        ) : (
          <Play fill="currentColor" />
        )}
      </span>
      <span className="play-btn-text">
        <span className="play-btn-label">{view.label}</span>
        {size === 'lg' && view.sub && <span className="play-btn-sub truncate">{view.sub}</span>}
      </span>
    </motion.button>
  );
}
