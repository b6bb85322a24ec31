import { useRef, useState } from 'react';
import { ArrowDownToLine } from 'lucide-react';
import { useStore } from 'zustand';

import { ProgressRing } from '../controls';
import { TasksStore } from '../store';
import { ActivityPanel } from './ActivityPanel';
import { overallProgress, runningTasks } from './taskRows';

export function ActivityButton() {
  const anchor = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  const tasks = useStore(TasksStore, (s) => s.tasks);
  const running = runningTasks(tasks);
  const n = running.length;
  const label = n > 0 ? `${n} in progress` : 'Downloads';
  const progress = overallProgress(running);

  let cls = 'orb-btn';
  if (n > 0) cls += ' orb-btn--busy';
  if (open) cls += ' orb-btn--active';
  return (
    <>
      <button
        ref={anchor}
        type="button"
        className={cls}
        aria-label={label}
        aria-expanded={open}
        data-tip={label}
        data-tip-pos="bottom"
        onClick={() => setOpen((o) => !o)}
      >
        {n > 0 ? <ProgressRing value={progress ?? undefined} size={20} label={label} /> : <ArrowDownToLine />}
        {n > 1 && <span className="orb-badge">{n}</span>}
      </button>
      <ActivityPanel anchor={anchor} open={open} onClose={() => setOpen(false)} />
    </>
  );
}
