// The keyboard and filter rules of the Select list, apart from the DOM.

export function filterByLabel<T extends { label: string }>(options: T[], filter: string): T[] {
  const needle = filter.trim().toLowerCase();
  if (!needle) return options;
  return options.filter((o) => o.label.toLowerCase().includes(needle));
}

export function initialHighlight<T extends { value: unknown }>(options: T[], value: unknown): number {
  const at = options.findIndex((o) => o.value === value);
  return at < 0 ? 0 : at;
}

export type SelectKeyAction = { type: 'open' } | { type: 'move'; to: number } | { type: 'pick'; index: number } | null;

// What a key press does: `count` is the length of the filtered list.
export function selectKey(open: boolean, key: string, highlight: number, count: number): SelectKeyAction {
  if (!open) return key === 'ArrowDown' || key === 'Enter' || key === ' ' ? { type: 'open' } : null;
  switch (key) {
    case 'ArrowDown':
      return count === 0 ? null : { type: 'move', to: Math.min(count - 1, highlight + 1) };
    case 'ArrowUp':
      return count === 0 ? null : { type: 'move', to: Math.max(0, highlight - 1) };
    case 'Enter':
      return highlight >= 0 && highlight < count ? { type: 'pick', index: highlight } : null;
    default:
      return null;
  }
}
