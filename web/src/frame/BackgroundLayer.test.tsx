// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('../store/fakeShell'));

import { renderForTest } from '../controls/renderForTest';
import { NavigationStore, SettingsStore } from '../store';
import * as fake from '../store/fakeShell';
import { BackgroundLayer } from './BackgroundLayer';
import { installGlobalInput } from './globalInput';

const faces = (n: number) => Array.from({ length: n }, (_, i) => `/data/cache/panorama/1.21/panorama_${i}.png`);

let mounted: Awaited<ReturnType<typeof renderForTest>>[] = [];

async function showKind(kind: string, value: string | null = null) {
  await act(async () => {
    SettingsStore.setState({ settings: fake.sampleSettings({ background: { kind, value, dim: 0.3 } }) as never });
  });
  const view = await renderForTest(<BackgroundLayer />);
  mounted.push(view);
  await act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
  return view.container;
}

beforeEach(() => fake.resetFake());
afterEach(async () => {
  for (const view of mounted) await view.unmount();
  mounted = [];
  document.body.innerHTML = '';
});

describe('BackgroundLayer', () => {
  it.each([
    ['panorama with six faces', 'panorama', () => (fake.replies.panorama = () => faces(6)), '.bg-panorama-cube'],
    ['panorama with five faces', 'panorama', () => (fake.replies.panorama = () => faces(5)), '.bg-terrain-svg'],
    ['a failed panorama', 'panorama', () => {}, '.bg-terrain-svg'],
    ['liquid from the newest screenshot', 'liquid', () => (fake.replies.recent_screenshots = () => ['/i/shot.png']), 'img.bg-liquid'],
    ['liquid from the first panorama face', 'liquid', () => (fake.replies.panorama = () => faces(6)), 'img.bg-liquid'],
    ['liquid with nothing to show', 'liquid', () => (fake.replies.recent_screenshots = () => []), '.bg-liquid--art'],
    ['screenshot without one', 'screenshot', () => (fake.replies.recent_screenshots = () => []), '.bg-terrain-svg'],
    ['an unknown kind', 'aurora', () => {}, '.bg-terrain-svg'],
  ])('%s', async (_name, kind, arrange, selector) => {
    arrange();
    const root = await showKind(kind);
    expect(root.querySelector(selector)).not.toBeNull();
    expect(root.querySelector('.bg-root > .bg-dim + .bg-vignette + .bg-noise')).not.toBeNull();
  });

  it('uses the first face of the panorama when no screenshot exists', async () => {
    fake.replies.recent_screenshots = () => [];
    fake.replies.panorama = () => faces(6);
    const root = await showKind('liquid');
    expect(root.querySelector('img.bg-liquid')?.getAttribute('src')).toBe(fake.assetProtocolUrl(faces(6)[0]));
  });

  it('shows the chosen picture, or the art when none is chosen', async () => {
    expect((await showKind('image', '/data/backgrounds/ab.png')).querySelector('img.bg-image.parallax')).not.toBeNull();
    expect((await showKind('image', null)).querySelector('.bg-terrain-svg')).not.toBeNull();
  });
});

describe('global input', () => {
  it('goes back on Alt+Left and the mouse back button, and keeps the context menu for text', () => {
    const stop = installGlobalInput();
    NavigationStore.setState({ page: 'home', params: {}, history: [] });
    NavigationStore.getState().navigate('servers');
    NavigationStore.getState().navigate('skins');
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', altKey: true }));
    expect(NavigationStore.getState().page).toBe('servers');
    window.dispatchEvent(new MouseEvent('mouseup', { button: 3 }));
    expect(NavigationStore.getState().page).toBe('home');

    const input = document.body.appendChild(document.createElement('input'));
    const plain = document.body.appendChild(document.createElement('div'));
    const menu = (el: Element) => {
      const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      el.dispatchEvent(e);
      return e.defaultPrevented;
    };
    expect(menu(input)).toBe(false);
    expect(menu(plain)).toBe(true);
    stop();
  });
});
