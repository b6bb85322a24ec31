import { Award, Compass, Flag, Flame, Gem, PawPrint, Sparkles, Swords, Trees, Trophy } from 'lucide-react';
import type { ComponentType } from 'react';

export interface MemoryCategory {
  key: string;
  label: string;
  icon: ComponentType<Record<string, unknown>>;
  colour: string;
}

type Icon = MemoryCategory['icon'];
const c = (key: string, label: string, icon: unknown, colour: string): MemoryCategory => ({
  key,
  label,
  icon: icon as Icon,
  colour,
});

// In the order the filter row shows them.
export const MemoryCategories: readonly MemoryCategory[] = [
  c('treasure', 'Treasure', Gem, '#4fd8e0'),
  c('nether', 'Nether', Flame, '#ff7a52'),
  c('end', 'The End', Sparkles, '#c69cff'),
  c('boss', 'Bosses', Swords, '#ff5d7d'),
  c('biome', 'Biomes', Trees, '#b4e05c'),
  c('mob', 'Creatures', PawPrint, '#ff94c8'),
  c('milestone', 'Milestones', Flag, '#ffcf5a'),
  c('adventure', 'Adventure', Compass, '#73d98f'),
  c('challenge', 'Challenges', Trophy, '#ffa94d'),
  c('advancement', 'Advancements', Award, '#a3aec2'),
];

const BY_KEY = new Map(MemoryCategories.map((cat) => [cat.key, cat]));

export const isKnownCategory = (key: string) => BY_KEY.has(key);

// A category this page doesn't know (a newer launcher may save one) shows in
// the accent colour with the award icon, named by its key.
export function categoryOf(key: string): MemoryCategory {
  return BY_KEY.get(key) ?? c(key, key, Award, 'var(--accent)');
}
