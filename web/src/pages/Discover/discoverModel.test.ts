import { describe, expect, it, vi } from 'vitest';

vi.mock('../../shell', () => import('../../store/fakeShell'));

import type { InstanceView, MrVersion } from '../../store';
import {
  categoryNames,
  compatText,
  dependencyText,
  galleryOf,
  gameVersionsText,
  noVersionsText,
  searchFilters,
  versionLine,
} from './discoverModel';

const quilt = { id: 'q', name: 'Q', loader: 'quilt', gameVersion: '1.21.1' } as InstanceView;

describe('searchFilters', () => {
  it.each([
    ['mod', quilt, true, { loader: 'quilt', gameVersion: '1.21.1' }],
    ['shader', quilt, true, { loader: null, gameVersion: '1.21.1' }],
    ['resourcepack', quilt, true, { loader: null, gameVersion: '1.21.1' }],
    ['modpack', quilt, true, { loader: null, gameVersion: null }],
    ['mod', quilt, false, { loader: null, gameVersion: null }],
    ['mod', undefined, true, { loader: null, gameVersion: null }],
  ] as const)('%s', (type, target, compatible, expected) => {
    expect(searchFilters(type, target, compatible)).toEqual(expected);
  });
});

describe('texts', () => {
  it('sorts the categories of the type', () => {
    const all = [
      { name: 'utility', project_type: 'mod', header: 'categories' },
      { name: 'fabric', project_type: 'mod', header: 'loaders' },
      { name: 'game-mechanics', project_type: 'mod', header: 'categories' },
      { name: 'realistic', project_type: 'shader', header: 'categories' },
    ];
    expect(categoryNames(all, 'mod')).toEqual(['game-mechanics', 'utility']);
  });

  it('words versions, dependencies and compatibility', () => {
    expect(gameVersionsText(['1.21.4', '1.21.3', '1.21.2', '1.21.1', '1.21'])).toBe('1.21.4 – 1.21');
    expect(gameVersionsText(['1.21.1', '1.21'])).toBe('1.21.1, 1.21');
    const v = { loaders: ['fabric', 'quilt'], game_versions: ['1.21.1'] } as MrVersion;
    expect(versionLine(v, 'yesterday')).toBe('Fabric, Quilt · 1.21.1 · yesterday');
    expect([dependencyText(2), dependencyText(4)]).toEqual([
      'Plus 1 required dependency.',
      'Plus 3 required dependencies.',
    ]);
    expect(compatText('mod', quilt)).toBe('Quilt 1.21.1');
    expect(compatText('shader', quilt)).toBe('1.21.1');
    expect(noVersionsText('mod')).toBe("This project has no release for this instance's version and loader.");
    expect(noVersionsText('shader')).toBe("This project has no release for this instance's version.");
  });

  it('puts featured pictures first, at most eight', () => {
    const pics = Array.from({ length: 10 }, (_, i) => ({ url: `https://cdn.modrinth.com/u${i}`, featured: i === 9 }));
    expect(galleryOf(pics).map((p) => p.url.slice(25))).toEqual(['u9', 'u0', 'u1', 'u2', 'u3', 'u4', 'u5', 'u6']);
  });

  it('leaves out pictures that are not https, before counting eight', () => {
    const odd = ['javascript:alert(1)', 'http://cdn.modrinth.com/a.png', 'data:image/png;base64,AA', 'file:///etc/x.png'];
    const pics = [...odd, ...Array.from({ length: 8 }, (_, i) => `https://cdn.modrinth.com/u${i}`)].map((url) => ({ url, featured: false }));
    expect(galleryOf(pics).map((p) => p.url)).toEqual(pics.slice(4).map((p) => p.url));
  });
});
