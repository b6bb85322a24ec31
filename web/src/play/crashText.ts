import type { GameExited } from '../store';

export const CrashLogLines = 40;

// The text the hints are read from: the report (when it could be read), then
// the last lines of output.
export function crashText(report: string | null, exit: GameExited): string {
  return (report ?? '') + '\n' + (exit.tail ?? []).join('\n');
}

export function crashHintText(report: string | null, exit: GameExited): string {
  return crashText(report, exit) + '\nexit code: ' + (exit.code ?? '');
}

// The log block of the dialog: the head of the report, else the output tail.
export function crashLog(report: string | null, exit: GameExited): string {
  if (report) return report.split(/\r?\n/).slice(0, CrashLogLines).join('\n');
  const tail = exit.tail ?? [];
  return tail.length ? tail.join('\n') : 'The game closed without writing any output.';
}

// What "Copy" puts on the clipboard.
export function crashCopyText(report: string | null, exit: GameExited): string {
  return report || (exit.tail ?? []).join('\n');
}
