// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('./fakeShell'));

import {
  accentText,
  applyAppearance,
  contrastRatio,
  glassValues,
  relativeLuminance,
  resolveAccent,
  setWallpaperAccent,
  type Rgb,
} from './appearance';
import { sampleSettings, zoomCalls } from './fakeShell';
import type { Settings } from './types/settings';

const settings = (over: Record<string, unknown> = {}) => sampleSettings(over) as unknown as Settings;
const rootVar = (name: string) => document.documentElement.style.getPropertyValue(name);

describe('resolveAccent', () => {
  beforeEach(() => setWallpaperAccent(null, null));

  it.each([
    ['#A98BFF', '#A98BFF'],
    ['#5ee5a6', '#5ee5a6'],
    ['5ee5a6', '#7c9cff'],
    ['#abc', '#7c9cff'],
    ['#5ee5a6 ', '#7c9cff'],
    ['auto', '#7c9cff'],
  ])('%j gives %j', (accent, colour) => expect(resolveAccent(settings({ accent }))).toBe(colour));

  it('takes the wallpaper accent for "auto" once one is known', () => {
    setWallpaperAccent('#ff8a6b', settings({ accent: 'auto' }));
    expect(resolveAccent(settings({ accent: 'auto' }))).toBe('#ff8a6b');
    expect(rootVar('--accent')).toBe('#ff8a6b');
    expect(resolveAccent(settings({ accent: '#4fd1e8' }))).toBe('#4fd1e8');
  });
});

describe('accentText', () => {
  const surfaces: Record<string, Rgb> = { dark: [22, 26, 40], light: [246, 248, 252] };

  it.each([
    [[124, 156, 255], 'dark'],
    [[20, 20, 60], 'dark'],
    [[247, 185, 85], 'light'],
    [[124, 156, 255], 'light'],
  ] as [Rgb, 'dark' | 'light'][])('%j on %s reaches 4.5:1 with the least mixing', (rgb, theme) => {
    const text = accentText(rgb, theme);
    const m = /^rgb\((\d+) (\d+) (\d+)\)$/.exec(text);
    expect(m).not.toBeNull();
    const mix = m!.slice(1).map(Number) as Rgb;
    const surface = relativeLuminance(surfaces[theme]);
    expect(contrastRatio(relativeLuminance(mix), surface)).toBeGreaterThanOrEqual(4.5);
    // One step less mixing must fall short, unless no mixing was needed.
    const target = theme === 'light' ? 0 : 255;
    const t = rgb[0] === target ? 0 : (mix[0] - rgb[0]) / (target - rgb[0]);
    if (t > 0.001) {
      const less = rgb.map((c) => Math.round(c + (target - c) * (t - 0.05))) as Rgb;
      expect(contrastRatio(relativeLuminance(less), surface)).toBeLessThan(4.5);
    }
  });

  it('keeps a colour that already reads', () => {
    expect(accentText([255, 255, 255], 'dark')).toBe('rgb(255 255 255)');
  });
});

describe('glass', () => {
  it.each([
    [4, 0.9, 'dark', 0.72],
    [10, 0.9, 'dark', 0.48],
    [30, 0.15, 'dark', 0.85],
    [30, 0.15, 'light', 0.92],
    [30, 0.95, 'dark', 0.2],
    [90, 0.64, 'dark', 0.36],
  ] as const)('blur %s, transparency %s, %s theme: alpha %s', (blur, transparency, theme, alpha) => {
    expect(glassValues(settings({ blur, transparency }), theme).alpha).toBeCloseTo(alpha, 6);
  });
});

describe('applyAppearance', () => {
  it('writes the document attributes and variables', () => {
    applyAppearance(
      settings({
        accent: '#f7b955',
        theme: 'light',
        motion: 'off',
        glassIntensity: 0.5,
        blur: 80,
        background: { kind: 'liquid', value: null, dim: 2 },
      }),
    );
    const root = document.documentElement;
    expect(root.getAttribute('data-theme')).toBe('light');
    expect(root.getAttribute('data-motion')).toBe('off');
    expect(root.getAttribute('data-ambient')).toBe('off');
    expect(rootVar('--accent')).toBe('#f7b955');
    expect(rootVar('--accent-rgb')).toBe('247 185 85');
    expect(rootVar('--accent-contrast')).toBe('#0b1020');
    expect(rootVar('--glass-blur')).toBe('60px');
    expect(rootVar('--glass-sat')).toBe('145%');
    expect(rootVar('--glass-hl')).toBe('0.650');
    expect(rootVar('--glass-edge')).toBe('0.095');
    expect(rootVar('--motion-scale')).toBe('0');
    expect(rootVar('--bg-dim')).toBe('0.9');

    applyAppearance(settings({ accent: '#3d44d6', ambientEffects: true }));
    expect(root.getAttribute('data-ambient')).toBe('on');
    expect(rootVar('--accent-contrast')).toBe('#ffffff');
    expect(rootVar('--motion-scale')).toBe('1');
  });

  it('sets the zoom only when the clamped scale changes', () => {
    zoomCalls.length = 0;
    applyAppearance(settings({ uiScale: 1 }));
    applyAppearance(settings({ uiScale: 2 }));
    applyAppearance(settings({ uiScale: 1.6 }));
    applyAppearance(settings({ uiScale: 0.5 }));
    expect(zoomCalls).toEqual([1.4, 0.8]);
  });
});
