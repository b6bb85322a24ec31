import { describe, expect, it } from 'vitest';

import { filterByLabel, initialHighlight, selectKey } from './selectModel';

const options = [
  { value: 'a', label: 'Fabric' },
  { value: 'b', label: 'Forge' },
  { value: 'c', label: 'NeoForge' },
];

describe('select filter', () => {
  it.each([
    ['', ['Fabric', 'Forge', 'NeoForge']],
    ['  forge ', ['Forge', 'NeoForge']],
    ['FAB', ['Fabric']],
    ['quilt', []],
  ])('filter %j keeps %j', (filter, labels) => {
    expect(filterByLabel(options, filter).map((o) => o.label)).toEqual(labels);
  });

  it('highlights the chosen option on opening, else the first', () => {
    expect(initialHighlight(options, 'c')).toBe(2);
    expect(initialHighlight(options, 'zzz')).toBe(0);
    expect(initialHighlight(options, undefined)).toBe(0);
  });
});

describe('select keys', () => {
  it.each([
    [false, 'ArrowDown', 0, 3, { type: 'open' }],
    [false, 'Enter', 0, 3, { type: 'open' }],
    [false, ' ', 0, 3, { type: 'open' }],
    [false, 'ArrowUp', 0, 3, null],
    [true, 'ArrowDown', 0, 3, { type: 'move', to: 1 }],
    [true, 'ArrowDown', 2, 3, { type: 'move', to: 2 }],
    [true, 'ArrowUp', 0, 3, { type: 'move', to: 0 }],
    [true, 'ArrowUp', 2, 3, { type: 'move', to: 1 }],
    [true, 'Enter', 1, 3, { type: 'pick', index: 1 }],
    [true, 'Enter', 0, 0, null],
    [true, 'ArrowDown', 0, 0, null],
    [true, ' ', 0, 3, null],
  ])('open=%s %j at %i of %i', (open, key, highlight, count, action) => {
    expect(selectKey(open, key, highlight, count)).toEqual(action);
  });
});
