import type { InstanceView, ServerEntry } from '../../store';
import type { PingEntry } from './pingCache';

export const AllFilter = 'All';
export const YoursFilter = 'Yours';

export function pingLevel(ms: number): 1 | 2 | 3 | 4 {
  return ms < 80 ? 4 : ms < 150 ? 3 : ms < 300 ? 2 : 1;
}

export function hiddenToggleText(open: boolean, n: number): string {
  return `${open ? 'Hide' : 'Show'} ${n} hidden server${n === 1 ? '' : 's'}`;
}

// "500 / 1,000" only while there is room left on the server.
export function playersTip(online: number, max: number): string | undefined {
  return max > online ? `${online.toLocaleString()} / ${max.toLocaleString()}` : undefined;
}

export function filterChips(visible: readonly ServerEntry[]): string[] {
  const chips = [AllFilter];
  if (visible.some((r) => !r.featured)) chips.push(YoursFilter);
  for (const r of visible)
    if (r.featured && r.category && !chips.includes(r.category) && r.category !== AllFilter && r.category !== YoursFilter)
      chips.push(r.category);
  return chips;
}

export function passesFilter(row: ServerEntry, filter: string): boolean {
  if (filter === AllFilter) return true;
  if (filter === YoursFilter) return !row.featured;
  return row.featured && row.category === filter;
}

// The first featured row until every one has an answer; then the one with
// the most players (a failed ping counts -1), the earlier one on a tie.
export function heroServer(
  featured: readonly ServerEntry[],
  entries: Readonly<Record<string, PingEntry>>,
): ServerEntry | undefined {
  if (featured.length === 0) return undefined;
  if (featured.some((r) => !entries[r.address])) return featured[0];
  let best = featured[0];
  let most = -Infinity;
  for (const r of featured) {
    const players = entries[r.address].status?.playersOnline ?? -1;
    if (players > most) {
      best = r;
      most = players;
    }
  }
  return best;
}

export function playWithInstance(
  chosen: string | null,
  current: InstanceView | undefined,
  instances: readonly InstanceView[],
): InstanceView | undefined {
  const id = chosen ?? current?.id ?? instances[0]?.id;
  return instances.find((i) => i.id === id);
}

// A preview is worth asking for once the address could be a host name.
export function wantsPreview(address: string): boolean {
  const a = address.trim();
  return a.length >= 4 && a.includes('.');
}
