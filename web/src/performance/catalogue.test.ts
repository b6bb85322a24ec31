import { describe, expect, it } from 'vitest';

import { performanceModsFor, PerformanceMods, PerformancePresets } from './catalogue';

const titles = (loader: string, which: 'all' | 'core') => performanceModsFor(loader, which).map((m) => m.title);

describe('performanceModsFor', () => {
  it.each([
    ['forge', 'all', ['FerriteCore', 'ImmediatelyFast', 'Entity Culling', 'ModernFix', 'Dynamic FPS']],
    ['forge', 'core', ['FerriteCore', 'ImmediatelyFast', 'Entity Culling']],
    ['quilt', 'core', ['Sodium', 'Lithium', 'FerriteCore', 'ImmediatelyFast', 'Entity Culling']],
    ['fabric', 'all', PerformanceMods.map((m) => m.title)],
    ['vanilla', 'all', []],
  ] as const)('%s %s', (loader, which, expected) => {
    expect(titles(loader, which)).toEqual(expected);
  });
});

describe('PerformancePresets', () => {
  it('writes every option as text, the clouds with their quotes', () => {
    expect(PerformancePresets.map((p) => p.id)).toEqual(['max-fps', 'balanced', 'quality']);
    expect(PerformancePresets.map((p) => p.options.renderClouds)).toEqual(['"false"', '"fast"', '"true"']);
    for (const p of PerformancePresets) {
      expect(Object.keys(p.options)).toHaveLength(12);
      for (const v of Object.values(p.options)) expect(typeof v).toBe('string');
    }
  });
});
