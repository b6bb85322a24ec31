import { Images, Star } from 'lucide-react';
import type { CSSProperties } from 'react';

import { horizontalWheelScroll, renderIcon, type IconLike } from '../../controls';
import { MemoryCategories } from './categories';
import type { MemoryFilter } from './memoryText';

export function MemoryFilters(props: {
  counts: Record<string, number>;
  filter: MemoryFilter;
  onFilter: (f: MemoryFilter) => void;
}) {
  const { counts, filter, onFilter } = props;
  const chip = (key: string, label: string, icon: IconLike, colour?: string) => (
    <button
      key={key}
      type="button"
      className="memory-filter chip"
      aria-pressed={filter === key}
      style={colour ? ({ '--cat': colour } as CSSProperties) : undefined}
      onClick={() => onFilter(key)}
    >
      {renderIcon(icon)}
      {label}
      <span className="memory-filter-count">{counts[key] ?? 0}</span>
    </button>
  );
  return (
    <div ref={horizontalWheelScroll} className="chip-row memory-filters" role="group" aria-label="Filter memories">
      {chip('all', 'All', Images)}
      {(counts.favorites ?? 0) > 0 && chip('favorites', 'Favorites', Star, '#ffd166')}
      {MemoryCategories.filter((c) => (counts[c.key] ?? 0) > 0).map((c) => chip(c.key, c.label, c.icon, c.colour))}
    </div>
  );
}
