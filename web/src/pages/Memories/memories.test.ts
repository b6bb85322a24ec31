import { describe, expect, it, vi } from 'vitest';

vi.mock('../../shell', () => import('../../store/fakeShell'));

import type { Memory } from '../../store';
import { categoryOf } from './categories';
import { dayGroups, dayLabel, filterMemories, memoriesSummary, memoryCounts, placeText } from './memoryText';

function memory(fields: Partial<Memory> = {}): Memory {
  return {
    id: 'm', at: 0, instanceId: 'i', instanceName: 'Survival', gameVersion: '1.20.1', loader: 'fabric',
    world: 'Home', server: null, category: 'milestone', title: 'A moment', description: '', advancement: '', advancementId: null,
    spot: null, favorite: false, ...fields,
  };
}

const local = (y: number, mo: number, d: number, h = 12, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime();

describe('memoriesSummary', () => {
  it.each([
    [[memory()], '1 moment · kept automatically while you play'],
    [
      [memory(), memory({ clip: '/a.mp4', clipBytes: 1_048_576 }), memory({ clip: '/b.mp4', clipBytes: 524_288 })],
      '3 moments · 2 clips (1.5 MB)',
    ],
    [[memory({ clip: '/a.mp4', clipBytes: 2048 }), memory()], '2 moments · 1 clip (2.0 KB)'],
  ])('%#', (list, text) => {
    expect(memoriesSummary(list)).toBe(text);
  });
});

describe('placeText', () => {
  it.each([
    [{ dimension: 'minecraft:the_end', biome: 'minecraft:plains', biomeName: '' }, 'minecraft:plains, The End'],
    [{ dimension: 'minecraft:overworld', biome: 'minecraft:plains', biomeName: 'Plains' }, 'Plains, Overworld'],
    [{ dimension: 'mod:moon', biome: '', biomeName: '' }, 'mod:moon'],
  ])('%#', (spot, text) => {
    expect(placeText({ x: 0, y: 0, z: 0, ...spot })).toBe(text);
  });
});

describe('day labels', () => {
  const now = local(2025, 3, 10, 0, 1);

  it('counts calendar days, not hours', () => {
    expect(dayLabel(local(2025, 3, 9, 23, 59), now)).toBe('Yesterday');
    expect(dayLabel(local(2025, 3, 10, 0, 0), now)).toBe('Today');
  });

  it('writes the year only for another year', () => {
    const older = dayLabel(local(2025, 3, 1), now);
    const lastYear = dayLabel(local(2024, 12, 30), now);
    expect(older).not.toMatch(/2025/);
    expect(lastYear).toMatch(/2024/);
    expect(lastYear).toBe(
      new Date(local(2024, 12, 30)).toLocaleDateString(undefined, {
        weekday: 'long', month: 'long', day: 'numeric', year: 'numeric',
      }),
    );
  });

  it('cuts the list into runs of one day, in its order', () => {
    const list = [
      memory({ id: 'a', at: local(2025, 3, 10, 0, 0) }),
      memory({ id: 'b', at: local(2025, 3, 9, 23, 59) }),
      memory({ id: 'c', at: local(2025, 3, 9, 8) }),
    ];
    expect(dayGroups(list, now).map((g) => [g.label, g.memories.map((m) => m.id)])).toEqual([
      ['Today', ['a']],
      ['Yesterday', ['b', 'c']],
    ]);
  });
});

describe('filtering', () => {
  const list = [
    memory({ id: 'n', category: 'nether', title: 'We need to go deeper' }),
    memory({ id: 'w', world: 'Nether hub', title: 'Portal' }),
    memory({ id: 'b', spot: { dimension: 'x', biome: 'b', biomeName: 'Nether Wastes', x: 0, y: 0, z: 0 } }),
    memory({ id: 'f', favorite: true, title: 'Diamonds', category: 'treasure' }),
    memory({ id: 'u', category: 'fishing' }),
  ];

  it('finds "nether" by category label, world and biome name', () => {
    expect(filterMemories(list, 'all', '  NETHER ').map((m) => m.id)).toEqual(['n', 'w', 'b']);
  });

  it('filters by favourites and category, and counts each', () => {
    expect(filterMemories(list, 'favorites', '').map((m) => m.id)).toEqual(['f']);
    expect(filterMemories(list, 'nether', '').map((m) => m.id)).toEqual(['n']);
    expect(memoryCounts(list)).toEqual({ all: 5, favorites: 1, nether: 1, milestone: 2, treasure: 1 });
  });

  it('shows a category it does not know by its key, under All only', () => {
    expect(categoryOf('fishing')).toMatchObject({ key: 'fishing', label: 'fishing', colour: 'var(--accent)' });
    expect(memoryCounts(list).fishing).toBeUndefined();
    expect(filterMemories(list, 'all', 'fishing').map((m) => m.id)).toEqual(['u']);
  });
});
