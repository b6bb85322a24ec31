import { describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('../store/fakeShell'));
import type { LoaderVersion } from '../store';
import { canCreate, loaderUnavailable, loaderVersionChip, preferredLoaderVersion } from './loaderChoices';
import type { CreateChoice } from './loaderChoices';
import { chosenInstanceName, defaultInstanceName } from './instanceName';

const lv = (version: string, stable: boolean, recommended: boolean): LoaderVersion => ({ version, stable, recommended });

describe('loader version chips', () => {
  it.each([
    [lv('1', true, true), 'Recommended', 'chip chip--accent'],
    [lv('1', false, true), 'Recommended', 'chip chip--accent'],
    [lv('1', false, false), 'Beta', 'chip'],
  ])('%o', (v, label, className) => {
    expect(loaderVersionChip(v)).toEqual({ label, className });
  });

  it('gives a stable, unrecommended version no chip', () => {
    expect(loaderVersionChip(lv('1', true, false))).toBeNull();
  });
});

describe('preferredLoaderVersion', () => {
  it.each([
    ['the recommended one', [lv('0.17', false, false), lv('0.16', true, true)], '0.16'],
    ['else the first', [lv('0.17', false, false), lv('0.16', true, false)], '0.17'],
    ['else none', [], null],
  ])('%s', (_, list, expected) => {
    expect(preferredLoaderVersion(list)).toBe(expected);
  });
});

describe('create rules', () => {
  const base: CreateChoice = { loader: 'fabric', gameVersion: '1.21.4', loaderVersions: [lv('0.16', true, true)], loaderVersion: '0.16' };
  it.each<[string, Partial<CreateChoice>, boolean, boolean]>([
    ['a loader version chosen', {}, true, false],
    ['no game version', { gameVersion: null }, false, false],
    ['loader versions still loading', { loaderVersions: null, loaderVersion: null }, false, false],
    ['loader has nothing for this version', { loaderVersions: [], loaderVersion: null }, false, true],
    ['vanilla needs no loader version', { loader: 'vanilla', loaderVersions: [], loaderVersion: null }, true, false],
    ['vanilla without a version', { loader: 'vanilla', gameVersion: null }, false, false],
  ])('%s', (_, change, creatable, unavailable) => {
    const c = { ...base, ...change };
    expect(canCreate(c)).toBe(creatable);
    expect(loaderUnavailable(c)).toBe(unavailable);
  });
});

describe('instance names', () => {
  it.each([
    ['vanilla', '1.21.4', 'Minecraft 1.21.4'],
    ['fabric', '1.21.4', 'Fabric 1.21.4'],
    ['neoforge', '1.21.1', 'NeoForge 1.21.1'],
    ['quilt', null, ''],
  ] as const)('default for %s %s', (loader, version, expected) => {
    expect(defaultInstanceName(loader, version)).toBe(expected);
  });

  it.each([
    [false, 'ignored', 'Fabric 1.21.4'],
    [true, '  My pack  ', 'My pack'],
    [true, '   ', 'Fabric 1.21.4'],
    [true, '', 'Fabric 1.21.4'],
  ])('edited %s %j', (edited, text, expected) => {
    expect(chosenInstanceName(edited, text, 'Fabric 1.21.4')).toBe(expected);
  });
});
