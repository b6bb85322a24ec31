import { describe, expect, it } from 'vitest';

import { iconPixels, instanceIconFor, instanceIconKeys, InstanceIconSet, type InstanceIconDef } from './instanceIcons';

describe('instance icons', () => {
  it('lists the twelve icons in order', () => {
    expect(instanceIconKeys).toEqual([
      'grass', 'stone', 'diamond', 'pickaxe', 'sword', 'lava',
      'ender', 'sapling', 'pack', 'potion', 'snow', 'book',
    ]);
  });

  it.each(instanceIconKeys)('%s is 8 × 8 and every letter has a colour', (key) => {
    const def: InstanceIconDef = InstanceIconSet[key];
    expect(def.rows).toHaveLength(8);
    for (const row of def.rows) {
      expect(row).toHaveLength(8);
      for (const ch of row) if (ch !== '.') expect(def.palette[ch], `${key} ${ch}`).toMatch(/^#[0-9a-f]{6}$/);
    }
  });

  it.each([['nope'], [''], [null], [undefined], ['toString'], ['__proto__']])('falls back to grass for %j', (key) => {
    expect(instanceIconFor(key as string)).toBe(InstanceIconSet.grass);
  });

  it('maps letters to their palette colours and leaves dots empty', () => {
    const px = iconPixels(InstanceIconSet.diamond);
    expect(px.find((p) => p.x === 0 && p.y === 0)).toBeUndefined();
    expect(px.find((p) => p.x === 2 && p.y === 1)?.color).toBe('#e7fdff');
    expect(px.find((p) => p.x === 6 && p.y === 3)?.color).toBe('#1f8aa8');
    expect(iconPixels(InstanceIconSet.grass)).toHaveLength(64);
  });
});
