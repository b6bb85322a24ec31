import type { RefObject } from 'react';
import { Check, X } from 'lucide-react';
import { useStore } from 'zustand';

import { IconButton, Popover, ProgressBar } from '../controls';
import { TasksStore, api, type TaskInfo } from '../store';
import { listedTasks, taskFigures, taskSubline } from './taskRows';

function Figures({ task }: { task: TaskInfo }) {
  const { amount, rate, eta } = taskFigures(task);
  return (
    <div className="task-meta row">
      {amount && <span>{amount}</span>}
      {rate && <span>{rate}</span>}
      {eta && <span style={{ marginLeft: 'auto' }}>{eta}</span>}
    </div>
  );
}

function TaskRow({ task }: { task: TaskInfo }) {
  const running = task.state === 'running';
  return (
    <div className="task-row" data-state={task.state}>
      <div className="row">
        <div className="grow" style={{ minWidth: 0 }}>
          <div className="task-title truncate">{task.title}</div>
          <div className={task.state === 'failed' ? 'task-meta task-error selectable' : 'task-meta'}>{taskSubline(task)}</div>
        </div>
        {running ? (
          <IconButton label="Cancel" size="sm" tipPos="bottom" onClick={() => api.cancelTask(task.id).catch(() => {})}>
            <X />
          </IconButton>
        ) : (
          <IconButton label="Dismiss" size="sm" onClick={() => TasksStore.getState().dismiss(task.id)}>
            {task.state === 'done' ? <Check /> : <X />}
          </IconButton>
        )}
      </div>
      {running && (
        <>
          <ProgressBar value={task.progress ?? undefined} thin label={task.title} />
          <Figures task={task} />
        </>
      )}
    </div>
  );
}

interface Props {
  anchor: RefObject<HTMLElement | null>;
  open: boolean;
  onClose: () => void;
}

export function ActivityPanel({ anchor, open, onClose }: Props) {
  const tasks = useStore(TasksStore, (s) => s.tasks);
  const listed = listedTasks(tasks);
  return (
    <Popover anchor={anchor} open={open} onClose={onClose} align="end" width={340} menu>
      <div className="menu-label t-label">Activity</div>
      {listed.length === 0 ? (
        <p className="t-faint" style={{ padding: '8px 10px 12px', margin: 0 }}>
          Nothing downloading. Installs, mod downloads and backups show up here.
        </p>
      ) : (
        listed.map((t) => <TaskRow key={t.id} task={t} />)
      )}
    </Popover>
  );
}
