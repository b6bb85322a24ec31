import { describe, expect, it, vi } from 'vitest';

vi.mock('../../shell', () => import('../../store/fakeShell'));

import type { ServerEntry, ServerStatus } from '../../store';
import { MotdColors, motdLines, versionText } from './motd';
import type { PingEntry } from './pingCache';
import { filterChips, heroServer, hiddenToggleText, pingLevel, playersTip, wantsPreview } from './serverModel';

// Each line as [text, colour, bold] per run.
const read = (value: unknown) => motdLines(value).map((line) => line.map((r) => [r.text, r.color, r.bold]));
const gray = MotdColors.gray;
const gold = MotdColors.gold;

describe('motdLines', () => {
  it.each([
    ['§6Gold §lBold', [[['Gold ', gold, false], ['Bold', gold, true]]]],
    ['§6Gold§rPlain', [[['Gold', gold, false], ['Plain', gray, false]]]],
    ['§x§f§f§0§0§8§8Pink', [[['Pink', '#FF0088', false]]]],
    ['§x§fBad', [[['§fBad'.slice(2), MotdColors.white, false]]]],
    ['§kmagic §', [[['magic §', gray, false]]]],
    ['a\uE000b\uF8FFc', [[['abc', gray, false]]]],
    ['  \n\n  one  \n two \n three', [[['one', gray, false]], [['two', gray, false]]]],
    [
      { text: 'A', color: 'red', bold: true, extra: [{ text: 'B', color: '#00ff00', bold: 'yes' }, 'C'] },
      [[['A', MotdColors.red, true], ['B', '#00ff00', true], ['C', MotdColors.red, true]]],
    ],
    [[{ translate: 'T', color: 'nonsense' }, { text: 5 }, 7, null], [[['T', gray, false]]]],
    [null, []],
  ])('%j', (value, expected) => {
    expect(read(value)).toEqual(expected);
  });

  it('shows nothing nested deeper than 24 levels', () => {
    const nest = (depth: number): unknown => (depth === 1 ? { text: 'deep' } : { text: '', extra: [nest(depth - 1)] });
    expect(read(nest(24))).toEqual([[['deep', gray, false]]]);
    expect(read(nest(25))).toEqual([]);
  });

  it('drops blank runs at the ends of a line', () => {
    expect(read(['  ', '§a hi ', { text: '   ' }])).toEqual([[['hi', MotdColors.green, false]]]);
  });
});

describe('server texts', () => {
  it.each([
    ['§6Paper §l1.20.1 ', 'Paper 1.20.1'],
    ['§xVelocity§r', 'Velocity'],
    ['§z1.20', '§z1.20'],
  ])('version %s', (version, expected) => {
    expect(versionText(version)).toBe(expected);
  });

  it.each([
    [0, 4],
    [79, 4],
    [80, 3],
    [149, 3],
    [150, 2],
    [299, 2],
    [300, 1],
  ])('%i ms is level %i', (ms, level) => {
    expect(pingLevel(ms)).toBe(level);
  });

  it('words the hidden fold, the players tip and the preview rule', () => {
    expect([hiddenToggleText(false, 1), hiddenToggleText(false, 2), hiddenToggleText(true, 1)]).toEqual([
      'Show 1 hidden server',
      'Show 2 hidden servers',
      'Hide 1 hidden server',
    ]);
    expect(playersTip(500, 500)).toBeUndefined();
    expect(playersTip(500, 1000)).toBe((500).toLocaleString() + ' / ' + (1000).toLocaleString());
    expect([wantsPreview('a.b'), wantsPreview(' ab.c '), wantsPreview('abcd')]).toEqual([false, true, false]);
  });
});

const row = (id: string, featured = true, category = 'Survival'): ServerEntry => ({
  id, name: id, address: `${id}.example.com`, category: featured ? category : null, description: null, featured, hidden: false,
});
const online = (n: number): PingEntry => ({ status: { playersOnline: n } as ServerStatus, error: null, at: 1 });
const failed: PingEntry = { status: null, error: 'down', at: 1 };

describe('heroServer', () => {
  const [a, b, c] = [row('a'), row('b'), row('c')];
  it.each([
    ['the first until every row has an answer', { 'a.example.com': online(1), 'c.example.com': online(9) }, 'a'],
    ['the most players', { 'a.example.com': online(1), 'b.example.com': online(9), 'c.example.com': online(5) }, 'b'],
    ['a failed ping as -1', { 'a.example.com': failed, 'b.example.com': online(0), 'c.example.com': failed }, 'b'],
    ['the earlier row on a tie', { 'a.example.com': online(3), 'b.example.com': online(7), 'c.example.com': online(7) }, 'b'],
  ])('%s', (_, entries, expected) => {
    expect(heroServer([a, b, c], entries)?.id).toBe(expected);
  });

  it('has none without featured rows', () => {
    expect(heroServer([], {})).toBeUndefined();
  });
});

describe('filterChips', () => {
  it('offers Yours only with own rows, then categories in order of appearance', () => {
    expect(filterChips([row('a', true, 'PvP'), row('b', true, 'Survival'), row('c', true, 'PvP')])).toEqual([
      'All', 'PvP', 'Survival',
    ]);
    expect(filterChips([row('a', true, 'PvP'), row('mine', false)])).toEqual(['All', 'Yours', 'PvP']);
  });
});
