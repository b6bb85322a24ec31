// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import type { PatchNoteBlock, TaskInfo } from '../../store';
import { heroProgressText, heroStatus } from './heroStatus';
import { PatchNoteBlockLimit, patchNoteLabel, visiblePatchBlocks } from './patchNotes';
import { pickFabricVersion } from './quickStart';
import { capeRowText } from './QuarnStatusPanel';

describe('patchNoteLabel', () => {
  it.each([
    ['release', '1.21.4', 'Release'],
    ['Release', '1.21.4', 'Release'],
    ['snapshot', '1.21.5-rc1', 'Release candidate'],
    ['snapshot', '1.21.5-RC-2', 'Release candidate'],
    ['snapshot', '1.21.5-pre3', 'Pre-release'],
    ['snapshot', '1.21.5-pre-1', 'Pre-release'],
    ['snapshot', '25w14a', 'Snapshot'],
    ['snapshot', '1.21-preview', 'Snapshot'],
  ])('%s %s is %s', (kind, version, label) => {
    expect(patchNoteLabel({ kind, version })).toBe(label);
  });
});

describe('visiblePatchBlocks', () => {
  it('keeps only the first blocks of a long note', () => {
    const blocks: PatchNoteBlock[] = Array.from({ length: 500 }, (_, i) => ({ kind: 'p', text: `b${i}` }));
    const shown = visiblePatchBlocks(blocks);
    expect(shown).toHaveLength(PatchNoteBlockLimit);
    expect(PatchNoteBlockLimit).toBe(220);
    expect(shown.at(-1)?.text).toBe('b219');
    expect(visiblePatchBlocks(blocks.slice(0, 3))).toHaveLength(3);
  });
});

describe('pickFabricVersion', () => {
  const versions = [
    { id: '25w14a', kind: 'snapshot', releaseTime: '' },
    { id: '1.21.5', kind: 'release', releaseTime: '' },
    { id: '1.21.4', kind: 'release', releaseTime: '' },
  ];
  it.each([
    ['the latest release when Fabric has it', ['25w14a', '1.21.5', '1.21.4'], '1.21.5'],
    ['the newest supported release otherwise', ['25w14a', '1.21.4'], '1.21.4'],
    ['the latest release when none is supported', ['25w14a'], '1.21.5'],
  ])('%s', (_, supported, expected) => {
    expect(pickFabricVersion('1.21.5', versions, supported)).toBe(expected);
  });
});

function task(fields: Partial<TaskInfo>): TaskInfo {
  return {
    id: 't', kind: 'install', title: 'Installing A', stage: 'Downloading', instanceId: 'a', progress: null,
    filesDone: 0, filesTotal: 0, bytesDone: 0, bytesTotal: 0, bytesPerSec: 0, etaSecs: null,
    state: 'running', error: null, startedAt: 0, ...fields,
  } as TaskInfo;
}

describe('hero status and progress', () => {
  it.each([
    [true, task({}), '1.21', 'Running'],
    [false, task({ title: 'Installing A' }), null, 'Installing A'],
    [false, null, '1.21', 'Ready to play'],
    [false, null, null, 'Not installed yet'],
  ])('running %s, task %#', (running, t, installed, text) => {
    expect(heroStatus({ installedVersion: installed }, running, t).text).toBe(text);
  });

  it.each([
    [{ bytesDone: 1024, bytesTotal: 2048, bytesPerSec: 512 * 1024, etaSecs: 61 }, '1.0 KB of 2.0 KB · 512 KB/s · 2 min left'],
    [{ filesDone: 3, filesTotal: 12 }, '3 / 12'],
    [{ filesDone: 3, filesTotal: 12, bytesPerSec: 0, etaSecs: null }, '3 / 12'],
    [{}, ''],
  ])('%o', (fields, text) => {
    expect(heroProgressText(task(fields))).toBe(text);
  });
});

describe('capeRowText', () => {
  const cape = (id: string) => ({ id, url: 'https://x/c.png', w: 64, h: 32, frames: 1, delay: 100 });
  const status = (own: ReturnType<typeof cape> | null) => ({
    presets: [{ slug: 'aurora', name: 'Aurora', cape: cape('p1') }],
    online: 3,
    players: 40,
    cape: own,
  });
  it.each([
    ['an unreachable server', 'error' as const, true, ['Cape server unreachable', 'Pick one, or upload a GIF', 'Pick one']],
    ['an unreachable server, signed out', 'error' as const, false, ['Cape server unreachable', 'Sign in to wear one in game', 'Pick one']],
    ['a preset cape', status(cape('p1')), true, ['Aurora', 'Your Quarn cape, seen by everyone on Quarn', 'Change']],
    ['an own cape', status(cape('mine')), true, ['Your own cape', 'Your Quarn cape, seen by everyone on Quarn', 'Change']],
    ['no cape, signed in', status(null), true, ['Free animated capes', 'Pick one, or upload a GIF', 'Pick one']],
    ['no cape, signed out', status(null), false, ['Free animated capes', 'Sign in to wear one in game', 'Pick one']],
  ])('%s', (_, s, signedIn, expected) => {
    const text = capeRowText(s, signedIn);
    expect([text.title, text.subtitle, text.go]).toEqual(expected);
  });
});
