import { describe, expect, it } from 'vitest';

import { formatCountdown } from './countdown';
import { httpsSkin } from './httpsSkin';

describe('formatCountdown', () => {
  it.each([
    [125, '2:05'],
    [900, '15:00'],
    [59, '0:59'],
    [0, '0:00'],
    [-3, '0:00'],
  ])('%i seconds read %s', (s, text) => {
    expect(formatCountdown(s)).toBe(text);
  });
});

describe('httpsSkin', () => {
  it.each([
    ['http://textures.minecraft.net/texture/ab', 'https://textures.minecraft.net/texture/ab'],
    ['https://textures.minecraft.net/texture/ab', 'https://textures.minecraft.net/texture/ab'],
    [null, null],
    [undefined, undefined],
  ])('%s becomes %s', (url, want) => {
    expect(httpsSkin(url)).toBe(want);
  });
});
