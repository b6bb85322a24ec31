import { formatBytes } from '../../store';
import type { Memory, Spot } from '../../store';
import { categoryOf, isKnownCategory } from './categories';

const DIMENSIONS: Record<string, string> = {
  'minecraft:overworld': 'Overworld',
  'minecraft:the_nether': 'The Nether',
  'minecraft:the_end': 'The End',
};

export const dimensionName = (id: string) => DIMENSIONS[id] ?? id;

export function placeText(spot: Spot): string {
  const biome = spot.biomeName || spot.biome;
  const dimension = dimensionName(spot.dimension);
  return biome ? `${biome}, ${dimension}` : dimension;
}

export function memoriesSummary(memories: Memory[]): string {
  const n = memories.length;
  const moments = `${n} ${n === 1 ? 'moment' : 'moments'}`;
  const clips = memories.filter((m) => m.clip);
  if (clips.length === 0) return `${moments} · kept automatically while you play`;
  const bytes = clips.reduce((sum, m) => sum + (m.clipBytes ?? 0), 0);
  return `${moments} · ${clips.length} ${clips.length === 1 ? 'clip' : 'clips'} (${formatBytes(bytes)})`;
}

export const factLabel = (category: string) =>
  category === 'biome' ? 'Biome' : category === 'mob' ? 'Creature' : 'Advancement';

function localMidnight(ms: number): number {
  const d = new Date(ms);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

// Whole days between two local midnights, however long the days between.
function daysBetween(from: number, to: number): number {
  return Math.round((localMidnight(to) - localMidnight(from)) / 86_400_000);
}

export function dayLabel(at: number, now: number): string {
  const days = daysBetween(at, now);
  if (days === 0) return 'Today';
  if (days === 1) return 'Yesterday';
  const sameYear = new Date(at).getFullYear() === new Date(now).getFullYear();
  return new Date(at).toLocaleDateString(undefined, {
    weekday: 'long',
    month: 'long',
    day: 'numeric',
    ...(sameYear ? {} : { year: 'numeric' }),
  });
}

export interface DayGroup {
  label: string;
  memories: Memory[];
}

// Runs of consecutive memories of the same day, in the list's order.
export function dayGroups(memories: Memory[], now: number): DayGroup[] {
  const groups: DayGroup[] = [];
  for (const m of memories) {
    const label = dayLabel(m.at, now);
    const last = groups[groups.length - 1];
    if (last && last.label === label) last.memories.push(m);
    else groups.push({ label, memories: [m] });
  }
  return groups;
}

export type MemoryFilter = 'all' | 'favorites' | string;

export function memoryCounts(memories: Memory[]): Record<string, number> {
  const counts: Record<string, number> = { all: memories.length, favorites: 0 };
  for (const m of memories) {
    if (m.favorite) counts.favorites++;
    if (isKnownCategory(m.category)) counts[m.category] = (counts[m.category] ?? 0) + 1;
  }
  return counts;
}

export function filterMemories(memories: Memory[], filter: MemoryFilter, search: string): Memory[] {
  const needle = search.trim().toLowerCase();
  return memories.filter((m) => {
    if (filter === 'favorites' ? !m.favorite : filter !== 'all' && m.category !== filter) return false;
    if (!needle) return true;
    const haystack = [
      m.title,
      m.description,
      m.advancement,
      m.world,
      m.server,
      m.instanceName,
      categoryOf(m.category).label,
      m.spot?.biomeName,
    ]
      .map((part) => part ?? '')
      .join(' ')
      .toLowerCase();
    return haystack.includes(needle);
  });
}

export const cardTime = (at: number) =>
  new Date(at).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });

export const whenText = (at: number) =>
  `${new Date(at).toLocaleDateString(undefined, { dateStyle: 'long' })} ${new Date(at).toLocaleTimeString(undefined, { timeStyle: 'short' })}`;

export function deleteDescription(m: Memory): string {
  return `"${m.title}" and its picture${m.clip ? ' and clip' : ''} will be gone for good.`;
}

export const coordinatesText = (spot: Spot) => `${spot.x} ${spot.y} ${spot.z}`;
