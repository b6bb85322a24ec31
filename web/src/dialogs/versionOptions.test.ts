import { describe, expect, it } from 'vitest';
import type { GameVersion } from '../store';
import { keepOrFirst, versionDescription, visibleVersions } from './versionOptions';

const manifest: GameVersion[] = [
  { id: '25w14a', kind: 'snapshot', releaseTime: '2025-04-02T12:00:00+00:00' },
  { id: '1.21.5', kind: 'release', releaseTime: '2025-03-25T12:00:00+00:00' },
  { id: '1.21.5-rc1', kind: 'snapshot', releaseTime: '2025-03-18T12:00:00+00:00' },
  { id: '1.21.4', kind: 'release', releaseTime: '2024-12-03T10:00:00+00:00' },
  { id: 'b1.7.3', kind: 'old_beta', releaseTime: '2011-07-07T22:00:00+00:00' },
  { id: '1.7.10', kind: 'release', releaseTime: '2014-06-26T11:00:00+00:00' },
];
const ids = (list: GameVersion[]) => list.map((v) => v.id);

describe('visibleVersions', () => {
  it.each([
    ['releases only, manifest order', false, null, ['1.21.5', '1.21.4', '1.7.10']],
    ['snapshots in place when switched on', true, null, ['25w14a', '1.21.5', '1.21.5-rc1', '1.21.4', '1.7.10']],
    ['narrowed to a loader', false, new Set(['1.21.4', '1.7.10', '1.20.1']), ['1.21.4', '1.7.10']],
    ['narrowed with snapshots', true, new Set(['25w14a', '1.21.4']), ['25w14a', '1.21.4']],
    ['an empty loader set narrows nothing', false, new Set<string>(), ['1.21.5', '1.21.4', '1.7.10']],
  ])('%s', (_, snapshots, supported, expected) => {
    expect(ids(visibleVersions(manifest, snapshots, supported))).toEqual(expected);
  });
});

describe('versionDescription', () => {
  it('names snapshots and dates releases by month and year', () => {
    expect(versionDescription(manifest[0], 'en-US')).toBe('Snapshot');
    expect(versionDescription(manifest[3], 'en-US')).toBe('Dec 2024');
    expect(versionDescription({ id: 'x', kind: 'release', releaseTime: 'not a date' }, 'en-US')).toBe('');
  });
});

describe('keepOrFirst', () => {
  it.each([
    ['keeps an offered choice', ['a', 'b'], 'b', 'b'],
    ['moves a hidden choice to the first offer', ['a', 'b'], 'z', 'a'],
    ['fills an empty choice', ['a', 'b'], null, 'a'],
    ['nothing offered', [], 'a', null],
  ])('%s', (_, offered, chosen, expected) => {
    expect(keepOrFirst(offered, chosen)).toBe(expected);
  });
});
