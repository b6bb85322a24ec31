import { formatDuration } from '../store';
import type { RunningInstance, TaskInfo } from '../store';

export type PlayButtonMode = 'play' | 'busy' | 'running';

export interface PlayButtonView {
  mode: PlayButtonMode;
  label: string;
  sub: string | null;
  // The task's progress while busy: 0..1, or null when it isn't known.
  progress: number | null;
}

const TaskLabels: Record<string, string> = { launch: 'Launching', install: 'Installing' };

// What the Play button shows for an instance: the running game wins over a
// task, and a task over the plain Play.
export function playButtonView(
  instance: { installedVersion?: string | null },
  running: RunningInstance | null | undefined,
  task: TaskInfo | null | undefined,
  now: number,
): PlayButtonView {
  if (running) {
    const secs = Math.max(0, Math.floor((now - running.startedAt) / 1000));
    return { mode: 'running', label: 'Stop', sub: 'Playing · ' + formatDuration(secs), progress: null };
  }
  if (task) {
    return {
      mode: 'busy',
      label: TaskLabels[task.kind] ?? 'Working',
      sub: task.stage || null,
      progress: typeof task.progress === 'number' ? task.progress : null,
    };
  }
  return {
    mode: 'play',
    label: 'Play',
    sub: instance.installedVersion ? null : 'Downloads on first launch',
    progress: null,
  };
}
