import { formatBytes, formatEta } from '../../store';
import type { TaskInfo } from '../../store';

export interface HeroStatus {
  live: boolean;
  busy: boolean;
  ready: boolean;
  text: string;
}

// The hero's status line: a running game first, then the instance's task,
// then whether it is installed.
export function heroStatus(
  instance: { installedVersion?: string | null },
  running: boolean,
  task: TaskInfo | null | undefined,
): HeroStatus {
  const ready = Boolean(instance.installedVersion);
  const text = running ? 'Running' : task ? task.title : ready ? 'Ready to play' : 'Not installed yet';
  return { live: running, busy: Boolean(task), ready, text };
}

// The right-hand side of the progress line: amounts, speed and time left,
// each only when known.
export function heroProgressText(task: TaskInfo): string {
  const parts: string[] = [];
  if (task.bytesTotal > 0) parts.push(`${formatBytes(task.bytesDone)} of ${formatBytes(task.bytesTotal)}`);
  else if (task.filesTotal > 0) parts.push(`${task.filesDone} / ${task.filesTotal}`);
  if (task.bytesPerSec > 0) parts.push(`${formatBytes(task.bytesPerSec)}/s`);
  const eta = formatEta(task.etaSecs ?? undefined);
  if (eta) parts.push(eta);
  return parts.join(' · ');
}
