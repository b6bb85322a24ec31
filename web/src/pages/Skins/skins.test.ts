import { describe, expect, it, vi } from 'vitest';

vi.mock('../../shell', () => import('../../store/fakeShell'));

import type { FoundSkin } from '../../store';
import { skinFingerprint } from './appliedSkin';
import { fittedCapeSize } from './fitCapeTexture';
import { isSkinLink, linkHost } from './FindSkins';
import { nameIdeas, nameProblem } from './names';
import { namesToCheck, verdictOf, verdictText } from './nameVerdict';
import { showsOptiFineCapes } from './OptiFineInGameStatus';
import { fillPopularCache, shownPopular } from './popular';

describe('skinFingerprint', () => {
  // The same walk in exact integers, wrapped to 32 bits by hand.
  const reference = (text: string) => {
    let h = 0n;
    for (let i = 0; i < text.length; i += 7) h = BigInt.asIntN(32, h * 31n + BigInt(text.charCodeAt(i)));
    return `${text.length}:${h}`;
  };

  it.each([
    ['', '0:0'],
    ['abcdefgh', '8:3111'],
    ['data:image/png;base64,' + 'Zm9v'.repeat(400), reference('data:image/png;base64,' + 'Zm9v'.repeat(400))],
  ])('of %s', (text, fingerprint) => {
    expect(skinFingerprint(text)).toBe(fingerprint);
  });

  it('tells skins apart that differ on a sampled character', () => {
    const a = 'x'.repeat(70);
    expect(skinFingerprint(a)).not.toBe(skinFingerprint('y' + a.slice(1)));
  });
});

describe('names', () => {
  it('suggests close names for Steve, never Steve itself', () => {
    const ideas = nameIdeas('Steve');
    expect(ideas.slice(0, 12)).toEqual([
      'Steve_', '_Steve', 'Stevee', 'SSteve', 'Stevex', 'xSteve', 'Stevez', 'Steveo', 'Steve1', 'Steve2', 'S_teve',
      'St_eve',
    ]);
    expect(ideas.some((n) => n.toLowerCase() === 'steve')).toBe(false);
    expect(new Set(ideas.map((n) => n.toLowerCase())).size).toBe(ideas.length);
  });

  it('keeps ideas for a short name within 3 to 16 characters and never shortens it', () => {
    const ideas = nameIdeas('ab');
    expect(ideas.slice(0, 4)).toEqual(['ab_', '_ab', 'abb', 'aab']);
    expect(ideas.every((n) => n.length >= 3 && n.length <= 16)).toBe(true);
    expect(ideas).not.toContain('a');
  });

  it('has no ideas without a usable character', () => {
    expect(nameIdeas('!!')).toEqual([]);
  });

  it.each([
    ['', null],
    ['x!y', 'Only letters, numbers and underscores.'],
    ['ab', 'Names need at least 3 characters.'],
    ['a'.repeat(17), 'Names can be at most 16 characters.'],
    ['Steve_2', null],
  ])('the problem of "%s"', (text, problem) => {
    expect(nameProblem(text)).toBe(problem);
  });

  it('judges a wanted name from the check', () => {
    const bad = verdictOf('x!y', 'Steve', { results: [], limited: false });
    expect(verdictText(bad)).toEqual({ tone: 'bad', text: 'Only letters, numbers and underscores.' });

    const own = verdictOf('STEVE', 'Steve', {
      results: [
        { name: 'STEVE_', status: 'available' },
        { name: 'xSTEVE', status: 'taken' },
      ],
      limited: false,
    });
    expect(verdictText(own).text).toBe("That's already your name");
    expect(own.ideas).toEqual(['STEVE_']);
    expect(namesToCheck('STEVE', 'Steve')[0]).toBe('STEVE_');
    expect(namesToCheck('Alex', 'Steve')[0]).toBe('Alex');

    const unknown = verdictOf('Alex', 'Steve', { results: [{ name: 'Alex', status: 'unknown' }], limited: true });
    expect(verdictText(unknown).text).toBe("Couldn't check Alex yet");
    expect(unknown.limited).toBe(true);
  });
});

describe('the finder', () => {
  it('takes a search in any case of the scheme as a link', () => {
    expect(['HTTPS://x.test/a.png', 'http://x', 'Notch', 'ftp://x'].map(isSkinLink)).toEqual([true, true, false, false]);
    expect(linkHost('https://www.skins.test/dl/a.png')).toBe('skins.test');
  });

  it('asks three players at a time, and never again about one without a usable skin', async () => {
    const skin = (name: string): FoundSkin => ({ name, source: 'player', model: 'classic', dataUrl: `data:${name}` });
    const cache = new Map<string, FoundSkin | null>();
    const asked: string[] = [];
    let running = 0;
    let most = 0;
    const find = async (name: string) => {
      asked.push(name);
      most = Math.max(most, ++running);
      await new Promise((r) => setTimeout(r, 5));
      running--;
      if (name === 'Plain') throw `${name} uses one of Minecraft's default skins.`;
      if (name === 'Ghost') throw `No Minecraft player is called ${name}.`;
      if (name === 'Busy') throw 'Too many lookups in a row. Wait a few seconds and try again.';
      return skin(name);
    };
    const names = ['Notch', 'Plain', 'Ghost', 'Busy', 'jeb_', 'Grumm'];
    await fillPopularCache(names, cache, () => undefined, () => false, find);
    expect(most).toBe(3);
    expect(shownPopular(names, cache).map((p) => p.name)).toEqual(['Notch', 'jeb_', 'Grumm']);

    asked.length = 0;
    await fillPopularCache(names, cache, () => undefined, () => false, find);
    expect(asked).toEqual(['Busy']);
  });

  it('stops each worker after its request once the tab goes', async () => {
    const cache = new Map<string, FoundSkin | null>();
    let stopped = false;
    let release = () => {};
    const gate = new Promise<void>((r) => (release = r));
    const asked: string[] = [];
    const find = async (name: string) => {
      asked.push(name);
      await gate;
      return { name, source: 'player', model: 'classic', dataUrl: 'data:' } as FoundSkin;
    };
    const filling = fillPopularCache(['a', 'b', 'c', 'd', 'e'], cache, () => undefined, () => stopped, find);
    stopped = true;
    release();
    await filling;
    // The answers still fill the cache.
    expect(asked).toEqual(['a', 'b', 'c']);
    expect(cache.size).toBe(3);
  });
});

describe('capes', () => {
  it.each([
    [46, 22, 64, 32],
    [92, 44, 128, 64],
    [64, 32, 64, 32],
    [300, 10, 512, 256],
  ])('pads a %i × %i OptiFine cape to %i × %i', (w, h, width, height) => {
    expect(fittedCapeSize(w, h)).toEqual({ width, height });
  });

  it('sees OptiFine capes in game only through an enabled mod that draws them', () => {
    const row = (fileName: string, enabled = true, projectId: string | null = null) =>
      ({ fileName, enabled, projectId }) as Parameters<typeof showsOptiFineCapes>[0][number];
    expect(showsOptiFineCapes([row('OptiFabric-1.2.jar')])).toBe(true);
    expect(showsOptiFineCapes([row('OptiFabric-1.2.jar', false)])).toBe(false);
    expect(showsOptiFineCapes([row('x.jar', true, '89Wsn8GD')])).toBe(true);
    expect(showsOptiFineCapes([row('sodium.jar')])).toBe(false);
  });
});
