import { setZoom } from '../shell';
import type { Settings } from './types/settings';

export const DEFAULT_ACCENT = '#7c9cff';
export const AccentAuto = 'auto';

export const AccentPresets: { name: string; value: string }[] = [
  { name: 'Glacier', value: '#7c9cff' },
  { name: 'Aqua', value: '#4fd1e8' },
  { name: 'Mint', value: '#5ee5a6' },
  { name: 'Moss', value: '#9fd356' },
  { name: 'Amber', value: '#f7b955' },
  { name: 'Coral', value: '#ff8a6b' },
  { name: 'Rose', value: '#ff7eb6' },
  { name: 'Violet', value: '#a98bff' },
];

export type Rgb = [number, number, number];
export type Theme = 'dark' | 'light';
export type MotionLevel = 'full' | 'reduced' | 'off';

const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;

let wallpaperAccent: string | null = null;
let lastZoom = 1;

type AppearanceInput = Partial<Settings> | null | undefined;

function media(query: string): MediaQueryList | null {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia(query) : null;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const num = (v: unknown, fallback: number) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

export function resolveAccent(settings: AppearanceInput): string {
  const accent = settings?.accent;
  if (accent === AccentAuto) return wallpaperAccent ?? DEFAULT_ACCENT;
  return typeof accent === 'string' && HEX_COLOUR.test(accent) ? accent : DEFAULT_ACCENT;
}

export function resolveMotion(settings: AppearanceInput): MotionLevel {
  const motion = (settings?.motion ?? 'full') as MotionLevel;
  if (motion === 'full' && media('(prefers-reduced-motion: reduce)')?.matches) return 'reduced';
  return motion;
}

export function resolveTheme(settings: AppearanceInput): Theme {
  const theme = settings?.theme ?? 'dark';
  if (theme === 'system') return media('(prefers-color-scheme: dark)')?.matches === false ? 'light' : 'dark';
  return theme === 'light' ? 'light' : 'dark';
}

export function hexChannels(colour: string): Rgb {
  if (!HEX_COLOUR.test(colour)) return [124, 156, 255];
  const n = parseInt(colour.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

export function relativeLuminance([r, g, b]: Rgb): number {
  const lin = (c: number) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

export function contrastRatio(a: number, b: number): number {
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

// The accent as text on the glass surface: pushed toward white (dark theme)
// or black (light theme) until it reads at 4.5:1.
export function accentText(channels: Rgb, theme: Theme): string {
  const surface = relativeLuminance(theme === 'light' ? [246, 248, 252] : [22, 26, 40]);
  const target = theme === 'light' ? 0 : 255;
  for (let step = 0; step <= 20; step++) {
    const t = step / 20;
    const mix = channels.map((c) => Math.round(c + (target - c) * t)) as Rgb;
    if (contrastRatio(relativeLuminance(mix), surface) >= 4.5) return `rgb(${mix[0]} ${mix[1]} ${mix[2]})`;
  }
  return theme === 'light' ? '#000000' : '#ffffff';
}

export interface GlassValues {
  alpha: number;
  blur: number;
  sat: number;
  highlight: number;
  edge: number;
}

export function glassValues(settings: AppearanceInput, theme: Theme): GlassValues {
  const blur = clamp(num(settings?.blur, 28), 0, 60);
  const floor = blur < 8 ? 0.72 : blur < 16 ? 0.48 : 0.2;
  let alpha = 1 - num(settings?.transparency, 0.64);
  if (theme === 'light') alpha += 0.1;
  alpha = Math.min(0.92, Math.max(floor, alpha));
  const g = num(settings?.glassIntensity, 0.7);
  return {
    alpha,
    blur,
    sat: Math.round(100 + 90 * g),
    highlight: theme === 'light' ? 0.45 + 0.4 * g : 0.05 + 0.2 * g,
    edge: 0.04 + 0.11 * g,
  };
}

const MOTION_SCALE: Record<string, string> = { full: '1', reduced: '0.5', off: '0' };

export function applyAppearance(settings: AppearanceInput): void {
  if (typeof document === 'undefined') return;
  const root = document.documentElement;
  const theme = resolveTheme(settings);
  const motion = resolveMotion(settings);
  root.setAttribute('data-theme', theme);
  root.setAttribute('data-motion', motion);
  root.setAttribute('data-ambient', settings?.ambientEffects !== false && motion !== 'off' ? 'on' : 'off');

  const style = root.style;
  const accent = resolveAccent(settings);
  const channels = hexChannels(accent);
  style.setProperty('--accent', accent);
  style.setProperty('--accent-rgb', channels.join(' '));
  style.setProperty('--accent-contrast', relativeLuminance(channels) > 0.45 ? '#0b1020' : '#ffffff');
  style.setProperty('--accent-text', accentText(channels, theme));

  const glass = glassValues(settings, theme);
  style.setProperty('--glass-alpha', glass.alpha.toFixed(3));
  style.setProperty('--glass-alpha-base', glass.alpha.toFixed(3));
  style.setProperty('--glass-blur', `${glass.blur}px`);
  style.setProperty('--glass-sat', `${glass.sat}%`);
  style.setProperty('--glass-hl', glass.highlight.toFixed(3));
  style.setProperty('--glass-edge', glass.edge.toFixed(3));
  style.setProperty('--motion-scale', MOTION_SCALE[motion] ?? '1');

  const zoom = clamp(num(settings?.uiScale, 1), 0.8, 1.4);
  if (zoom !== lastZoom) {
    lastZoom = zoom;
    setZoom(zoom).catch(() => {});
  }

  style.setProperty('--bg-dim', String(clamp(num(settings?.background?.dim, 0.3), 0, 0.9)));
}

export function getWallpaperAccent(): string | null {
  return wallpaperAccent;
}

export function setWallpaperAccent(colour: string | null | undefined, settings: AppearanceInput): void {
  const next = colour ?? null;
  if (next === wallpaperAccent) return;
  wallpaperAccent = next;
  if (settings?.accent === AccentAuto) applyAppearance(settings);
}

// Calls back on every change of the system's dark-mode or reduced-motion
// preference; returns the function that stops listening.
export function onSystemAppearanceChange(callback: () => void): () => void {
  const lists = [media('(prefers-color-scheme: dark)'), media('(prefers-reduced-motion: reduce)')].filter(
    (m): m is MediaQueryList => m !== null,
  );
  for (const m of lists) m.addEventListener('change', callback);
  return () => {
    for (const m of lists) m.removeEventListener('change', callback);
  };
}
