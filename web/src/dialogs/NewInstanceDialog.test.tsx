// @vitest-environment happy-dom
import { act } from 'react';
import { MotionGlobalConfig } from 'motion/react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('../store/fakeShell'));

import { calls, replies, sampleSettings } from '../store/fakeShell';
import { NavigationStore, SettingsStore } from '../store';
import { NewInstanceDialog } from './NewInstanceDialog';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
// The web view animates; the test DOM only needs the end states.
MotionGlobalConfig.skipAnimations = true;

const manifest = [
  { id: '25w14a', kind: 'snapshot', releaseTime: '2025-04-02T12:00:00+00:00' },
  { id: '1.21.4', kind: 'release', releaseTime: '2024-12-03T10:00:00+00:00' },
  { id: '1.21.1', kind: 'release', releaseTime: '2024-08-08T12:00:00+00:00' },
  { id: '1.20.1', kind: 'release', releaseTime: '2023-06-12T12:00:00+00:00' },
];

let root: Root;
let host: HTMLElement;

async function settle() {
  for (let i = 0; i < 5; i++) await act(() => new Promise((r) => setTimeout(r, 0)));
}

function button(text: string): HTMLButtonElement {
  const found = [...document.body.querySelectorAll('button')].find((b) => b.textContent?.trim() === text);
  if (!found) throw new Error(`no button "${text}"`);
  return found;
}

const trigger = (label: string) => document.body.querySelector<HTMLButtonElement>(`[aria-label="${label}"]`)!;

async function show(preset?: { gameVersion?: string; loader?: string }) {
  const onClose = vi.fn();
  await act(async () => root.render(<NewInstanceDialog open preset={preset} onClose={onClose} />));
  await settle();
  return onClose;
}

beforeEach(async () => {
  calls.length = 0;
  for (const key of Object.keys(replies)) delete replies[key];
  replies.get_settings = () => sampleSettings({ defaultLoader: 'fabric', defaultVersion: null });
  replies.save_settings = ({ settings }) => settings;
  replies.list_game_versions = () => manifest;
  replies.list_loader_game_versions = ({ loader }) => (loader === 'forge' ? ['1.20.1'] : ['1.21.4', '1.21.1']);
  replies.list_loader_versions = ({ loader }) =>
    loader === 'forge'
      ? []
      : [
          { version: '0.17.0-beta.1', stable: false, recommended: false },
          { version: '0.16.14', stable: true, recommended: true },
        ];
  await SettingsStore.getState().load();
  host = document.createElement('div');
  document.body.appendChild(host);
  root = createRoot(host);
});

afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
});

describe('NewInstanceDialog', () => {
  it('creates the instance, then starts its install, then opens its page', async () => {
    replies.create_instance = ({ req }) => ({ id: 'my-world-1a2b3c', ...(req as object) });
    replies.list_instances = () => [];
    replies.install_instance_cmd = () => 'task-1';
    const onClose = await show();

    expect(trigger('Minecraft version').textContent).toContain('1.21.4');
    expect(trigger('Fabric version').textContent).toContain('0.16.14');
    const name = document.body.querySelector<HTMLInputElement>('input[placeholder="Instance name"]')!;
    expect(name.value).toBe('Fabric 1.21.4');
    await act(async () => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      setValue.call(name, '  My world  ');
      name.dispatchEvent(new Event('input', { bubbles: true }));
    });

    await act(async () => button('Create & install').click());
    await settle();

    const sent = calls.filter((c) => c.cmd === 'create_instance' || c.cmd === 'install_instance_cmd');
    expect(sent.map((c) => c.cmd)).toEqual(['create_instance', 'install_instance_cmd']);
    const req = sent[0].args.req as Record<string, unknown>;
    expect(Object.keys(req).sort()).toEqual(['gameVersion', 'icon', 'loader', 'loaderVersion', 'name']);
    expect(req).toMatchObject({ name: 'My world', gameVersion: '1.21.4', loader: 'fabric', loaderVersion: '0.16.14' });
    expect(typeof req.icon).toBe('string');
    expect(sent[1].args).toEqual({ id: 'my-world-1a2b3c', verify: false });
    expect(SettingsStore.getState().settings?.selectedInstance).toBe('my-world-1a2b3c');
    expect(onClose).toHaveBeenCalled();
    expect(NavigationStore.getState()).toMatchObject({ page: 'instance', params: { id: 'my-world-1a2b3c' } });
  });

  it('moves to a version Forge supports and blocks creating when Forge has none for it', async () => {
    await show({ loader: 'fabric', gameVersion: '1.21.4' });
    expect(trigger('Minecraft version').textContent).toContain('1.21.4');

    await act(async () => button('Forge').click());
    await settle();

    expect(trigger('Minecraft version').textContent).toContain('1.20.1');
    expect(document.body.textContent).toContain(
      "Forge isn't available for Minecraft 1.20.1 yet. Pick another version or loader.",
    );
    expect(trigger('Forge version').disabled).toBe(true);
    expect(button('Create & install').disabled).toBe(true);
  });
});
