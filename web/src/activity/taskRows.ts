import { formatBytes, formatEta, type TaskInfo } from '../store';

// Launch tasks only matter while the game is starting; once it runs (or
// fails, which the play flow reports itself) they leave the list at once.
export function listedTasks(tasks: Record<string, TaskInfo>): TaskInfo[] {
  const shown = Object.values(tasks).filter((t) => t.kind !== 'launch' || t.state === 'running');
  const running = (t: TaskInfo) => (t.state === 'running' ? 0 : 1);
  return shown.sort((a, b) => running(a) - running(b) || b.startedAt - a.startedAt);
}

export function runningTasks(tasks: Record<string, TaskInfo>): TaskInfo[] {
  return Object.values(tasks).filter((t) => t.state === 'running');
}

// undefined: nothing runs; null: one task that can't tell how far it is.
export function overallProgress(running: TaskInfo[]): number | null | undefined {
  if (running.length === 0) return undefined;
  if (running.length === 1) return running[0].progress ?? null;
  return running.reduce((sum, t) => sum + (t.progress ?? 0), 0) / running.length;
}

export interface TaskFigures {
  amount: string | null;
  rate: string | null;
  eta: string | null;
}

export function taskFigures(t: TaskInfo): TaskFigures {
  let amount: string | null = null;
  if (t.bytesTotal > 0) amount = `${formatBytes(t.bytesDone)} / ${formatBytes(t.bytesTotal)}`;
  else if (t.filesTotal > 0) amount = `${t.filesDone} / ${t.filesTotal} files`;
  return {
    amount,
    rate: t.bytesPerSec > 0 ? `${formatBytes(t.bytesPerSec)}/s` : null,
    eta: formatEta(t.etaSecs ?? undefined) ?? null,
  };
}

export function taskSubline(t: TaskInfo): string {
  switch (t.state) {
    case 'running':
      return t.stage;
    case 'done':
      return 'Completed';
    case 'cancelled':
      return 'Cancelled';
    default:
      return t.error ?? '';
  }
}
