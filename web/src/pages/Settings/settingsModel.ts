// The Settings page's arithmetic and checks, apart from its controls.

import type { SettingsSection, StorageInfo } from '../../store';

export const SectionIds: readonly SettingsSection[] = [
  'appearance',
  'launcher',
  'game',
  'java',
  'storage',
  'accounts',
  'notifications',
  'about',
];

export function isSectionId(id: string): id is SettingsSection {
  return (SectionIds as readonly string[]).includes(id);
}

export const percent = (v: number) => `${Math.round(v * 100)}%`;

// The default-memory slider's top: the machine's memory less 1 GB, on the
// slider's 256 MB steps, never below its bottom; 8 GB while unknown.
export function memorySliderMax(totalMemoryMb: number | null | undefined): number {
  if (totalMemoryMb == null) return 8192;
  return Math.max(1024, Math.floor((totalMemoryMb - 1024) / 256) * 256);
}

// Eight, four, four, four and twelve hexadecimal digits.
export function isGuid(text: string): boolean {
  return /^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$/.test(text);
}

export interface UsageSegment {
  label: string;
  mb: number;
  grow: number;
  opacity: number;
}

const USAGE_ROWS: [string, keyof StorageInfo][] = [
  ['Instances (worlds, mods, config)', 'instancesMb'],
  ['Libraries', 'librariesMb'],
  ['Assets (sounds, languages)', 'assetsMb'],
  ['Game versions', 'versionsMb'],
  ['Java runtimes', 'runtimesMb'],
  ['Backups', 'backupsMb'],
  ['Cache', 'cacheMb'],
];

// One segment per kind of data; even an empty one keeps a sliver of the bar.
export function usageSegments(storage: StorageInfo): { total: number; segments: UsageSegment[] } {
  const values = USAGE_ROWS.map(([label, key]) => ({ label, mb: Number(storage[key]) || 0 }));
  const total = values.reduce((sum, v) => sum + v.mb, 0);
  return {
    total,
    segments: values.map((v, i) => ({
      ...v,
      grow: Math.max(0.002, v.mb / Math.max(1, total)),
      opacity: 1 - 0.11 * i,
    })),
  };
}
