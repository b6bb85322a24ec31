import { describe, expect, it } from 'vitest';

import { isGuid, memorySliderMax, usageSegments } from './settingsModel';

describe('the Settings page model', () => {
  it('tops the memory slider at the machine less 1 GB, on 256 MB steps', () => {
    const cases: [number | null | undefined, number][] = [
      [undefined, 8192],
      [null, 8192],
      [16384, 15360],
      [16000, 14848],
      [2048, 1024],
      [512, 1024],
    ];
    for (const [total, max] of cases) expect(memorySliderMax(total)).toBe(max);
  });

  it('takes an app id only as a GUID', () => {
    expect(isGuid('1a2b3c4d-1111-2222-3333-444455556666')).toBe(true);
    expect(isGuid('1A2B3C4D-AAAA-bbbb-3333-444455556666')).toBe(true);
    for (const bad of ['', '1a2b3c4d', '1a2b3c4d-1111-2222-3333-44445555666', 'g1a2b3c4-1111-2222-3333-444455556666', ' 1a2b3c4d-1111-2222-3333-444455556666'])
      expect(isGuid(bad)).toBe(false);
  });

  it('keeps a sliver of the bar for every kind of data, even empty ones', () => {
    const { total, segments } = usageSegments({
      dataDir: '/d',
      launcherDir: '/l',
      instancesMb: 1000,
      librariesMb: 0,
      assetsMb: 0,
      versionsMb: 0,
      runtimesMb: 0,
      backupsMb: 0,
      cacheMb: 0,
    });
    expect(total).toBe(1000);
    expect(segments.map((s) => s.grow)).toEqual([1, 0.002, 0.002, 0.002, 0.002, 0.002, 0.002]);
    expect(segments.map((s) => s.opacity.toFixed(2))).toEqual(['1.00', '0.89', '0.78', '0.67', '0.56', '0.45', '0.34']);
    expect(segments[5].label).toBe('Backups');
  });
});
