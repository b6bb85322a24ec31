import { formatBytes, formatDuration, LoaderLabels } from '../../store';
import type { ExternalInstance, InstanceView } from '../../store';

// What the Library shows, as plain functions of the records.

export function countLine(n: number): string {
  return `${n} ${n === 1 ? 'instance' : 'instances'} · each with its own mods, settings and worlds`;
}

export function filterInstances(instances: InstanceView[], filter: string): InstanceView[] {
  const q = filter.trim().toLowerCase();
  if (!q) return instances;
  return instances.filter((i) =>
    [i.name, i.gameVersion, i.loader, i.modpack?.title ?? ''].join(' ').toLowerCase().includes(q),
  );
}

// The covers are asked for again only when this changes: an instance added
// or removed, played, or moved to another game folder.
export function coverKey(instances: InstanceView[]): string {
  return instances.map((i) => [i.id, i.lastPlayed ?? 0, i.gameDir ?? ''].join(':')).join('|');
}

export function cardMeta(i: InstanceView): string {
  const parts = [i.gameVersion, LoaderLabels[i.loader] ?? i.loader];
  if (i.modpack) parts.push(i.modpack.title);
  return parts.join(' · ');
}

const plural = (n: number, one: string) => `${n} ${one}${n === 1 ? '' : 's'}`;

// The faint line under a found instance: its problem alone, or its facts.
export function importRowLine(row: ExternalInstance): string {
  if (row.problem) return row.problem;
  const loader =
    row.loader === 'vanilla'
      ? LoaderLabels.vanilla
      : `${LoaderLabels[row.loader] ?? row.loader}${row.loaderVersion ? ` ${row.loaderVersion}` : ''}`;
  const parts = [
    row.gameVersion,
    loader,
    row.modCount > 0 ? plural(row.modCount, 'mod') : '',
    row.worldCount > 0 ? plural(row.worldCount, 'world') : '',
    formatBytes(row.sizeBytes),
    row.playTimeSecs > 60 ? `${formatDuration(row.playTimeSecs)} played` : '',
    row.note ?? '',
  ];
  return parts.filter((p) => p !== '').join(' · ');
}

// Found instances by source, the sources in the order the scan met them.
export function groupBySource(rows: ExternalInstance[]): [string, ExternalInstance[]][] {
  const groups = new Map<string, ExternalInstance[]>();
  for (const row of rows) {
    const group = groups.get(row.source);
    if (group) group.push(row);
    else groups.set(row.source, [row]);
  }
  return [...groups];
}
