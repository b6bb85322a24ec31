import type { ContentRow, Instance, InstanceTab, InstanceView } from '../../store';

// What the instance page works out from its records, as plain functions.

export const TAB_IDS: readonly InstanceTab[] = ['mods', 'resourcepacks', 'shaders', 'worlds', 'logs', 'settings'];

export function firstTab(instance: Pick<InstanceView, 'loader'>, initialTab?: string): InstanceTab {
  if (initialTab && (TAB_IDS as readonly string[]).includes(initialTab)) return initialTab as InstanceTab;
  return instance.loader === 'vanilla' ? 'worlds' : 'mods';
}

// The record update_instance takes: the view without its view-only keys.
export function instanceRecordOf(view: InstanceView): Instance {
  const { path, resolvedGameDir, running, ...record } = view;
  return record;
}

const UNSAFE_IN_FILE_NAMES = /[<>:"/\\|?*]/g;

export function exportFileName(name: string, version: string): string {
  return `${name.replace(UNSAFE_IN_FILE_NAMES, '_')}-${version}.mrpack`;
}

export function memoryMaximum(totalMemoryMb: number | null | undefined): number {
  if (totalMemoryMb == null) return 8192;
  return Math.max(1024, Math.floor((totalMemoryMb - 1024) / 256) * 256);
}

// What a window-size field shows while typed in: digits only, five at most.
export function sizeDigits(text: string): string {
  return text.replace(/\D/g, '').slice(0, 5);
}

export function sizeOnLeave(text: string, minimum: number): number {
  return Math.max(minimum, text === '' ? 0 : Number(text));
}

export function filterMods(rows: ContentRow[], filter: string): ContentRow[] {
  const q = filter.trim().toLowerCase();
  if (!q) return rows;
  return rows.filter((r) => `${r.title} ${r.fileName}`.toLowerCase().includes(q));
}

export function countText(n: number, one: string): string {
  return `${n} ${one}${n === 1 ? '' : 's'}`;
}

export function supportsQuickPlay(version: string): boolean {
  const numbers = version.split('.').map((part) => {
    const m = /^\d+/.exec(part);
    return m ? Number(m[0]) : NaN;
  });
  const [first, second = 0] = numbers;
  if (first >= 25) return true;
  return first === 1 && (Number.isNaN(second) ? 0 : second) >= 20;
}

export type LogLevel = 'INFO' | 'WARN' | 'ERROR';

export function classifyLogLine(line: string): LogLevel {
  if (/\b(ERROR|FATAL)\b/.test(line) || line.includes('Exception') || /^\s+at /.test(line)) return 'ERROR';
  if (/\bWARN\b/.test(line)) return 'WARN';
  return 'INFO';
}

export interface ShownLine {
  level: string;
  text: string;
  thread?: string | null;
}

export const FILE_LINES_SHOWN = 6000;

export function fileLines(text: string): ShownLine[] {
  const lines = text.split(/\r?\n/);
  if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines.slice(-FILE_LINES_SHOWN).map((t) => ({ level: classifyLogLine(t), text: t }));
}

export type LevelFilter = 'all' | 'warn' | 'error';

const KEPT: Record<LevelFilter, (level: string) => boolean> = {
  all: () => true,
  warn: (l) => l === 'WARN' || l === 'ERROR' || l === 'FATAL',
  error: (l) => l === 'ERROR' || l === 'FATAL',
};

export function filterLogLines(lines: ShownLine[], level: LevelFilter, search: string): ShownLine[] {
  const q = search.trim().toLowerCase();
  const keep = KEPT[level];
  return lines.filter((l) => keep(l.level.toUpperCase()) && (!q || l.text.toLowerCase().includes(q)));
}
