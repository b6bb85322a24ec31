// @vitest-environment happy-dom
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('../store/fakeShell'));

import { calls, createdInstance, replies, sampleSettings } from '../store/fakeShell';
import { NavigationStore, SettingsStore, ToastStore } from '../store';
import type { InstallPlan } from '../store';
import { click, settle, perTestRoot } from '../controls/domTest';
import { InstallPlanDialog } from './InstallPlanDialog';
import { NewInstanceDialog } from './NewInstanceDialog';

const manifest = [
  { id: '25w14a', kind: 'snapshot', releaseTime: '2025-04-02T12:00:00+00:00' },
  { id: '1.21.4', kind: 'release', releaseTime: '2024-12-03T10:00:00+00:00' },
  { id: '1.21.1', kind: 'release', releaseTime: '2024-08-08T12:00:00+00:00' },
  { id: '1.20.1', kind: 'release', releaseTime: '2023-06-12T12:00:00+00:00' },
];

const render = perTestRoot();

function button(text: string): HTMLButtonElement {
  const found = [...document.body.querySelectorAll('button')].find((b) => b.textContent?.trim() === text);
  if (!found) throw new Error(`no button "${text}"`);
  return found;
}

// A control by its name: a select's label leads its text, a toggle's is
// its aria-label.
const trigger = (label: string) =>
  [...document.body.querySelectorAll<HTMLButtonElement>('button')].find(
    (b) => b.getAttribute('aria-label') === label || b.querySelector(':scope > .sr-only')?.textContent === label,
  )!;

async function show(preset?: { gameVersion?: string; loader?: string }) {
  const onClose = vi.fn();
  await render(<NewInstanceDialog open preset={preset} onClose={onClose} />);
  return onClose;
}

beforeEach(async () => {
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
  ToastStore.setState({ toasts: [] });
});

describe('NewInstanceDialog', () => {
  it('creates the instance, then starts its install, then opens its page', async () => {
    replies.create_instance = ({ req }) => createdInstance('my-world-1a2b3c', req);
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

    await click(button('Create & install'));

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

  it('opens on a preset snapshot, then moves to a version Forge supports and blocks creating without a Forge build', async () => {
    await show({ loader: 'vanilla', gameVersion: '25w14a' });
    expect(trigger('Minecraft version').textContent).toContain('25w14a');
    expect(trigger('Show snapshots').getAttribute('aria-checked')).toBe('true');
    expect(document.body.querySelector<HTMLInputElement>('input[placeholder="Instance name"]')!.value).toBe('Minecraft 25w14a');
    expect(button('Create & install').disabled).toBe(false);

    await click(button('Forge'));

    expect(trigger('Minecraft version').textContent).toContain('1.20.1');
    expect(document.body.textContent).toContain(
      "Forge isn't available for Minecraft 1.20.1 yet. Pick another version or loader.",
    );
    expect(trigger('Forge version').disabled).toBe(true);
    expect(button('Create & install').disabled).toBe(true);
  });

  it.each([
    ['list_loader_versions', 'Network error: timed out', false],
    ['list_loader_game_versions', 'Network error: HTTP 503', true],
  ] as const)('shows a failing %s as an error, not as a loader the version lacks', async (cmd, message, creatable) => {
    replies[cmd] = () => {
      throw message;
    };
    await show();
    expect(document.body.textContent).toContain(`Couldn't load the Fabric versions: ${message}`);
    expect(document.body.textContent).not.toContain("isn't available");
    expect(button('Create & install').disabled).toBe(!creatable);
  });

  it('drops a failure that comes after another loader was chosen', async () => {
    let fail!: () => void;
    const late = new Promise<never>((_, reject) => (fail = () => reject('Network error: timed out')));
    const answer = replies.list_loader_versions;
    replies.list_loader_versions = (args) => (args.loader === 'fabric' ? late : answer!(args));
    await show();
    await click(button('Quilt'));
    fail();
    await settle();
    expect(document.body.textContent).not.toContain("Couldn't load");
    expect(trigger('Quilt version').textContent).toContain('0.16.14');
  });
});

describe('InstallPlanDialog', () => {
  const sodium = {
    projectId: 'AANobbMI', versionId: 'v1', title: 'Sodium', iconUrl: null, versionNumber: '0.6.0',
    fileName: 'sodium.jar', url: 'https://cdn.modrinth.com/sodium.jar', sha1: null, sha512: null,
    size: 1536, projectType: 'mod', reason: 'requested', requiredBy: null, replaces: null,
  } as const;
  const plan = (over: Partial<InstallPlan>): InstallPlan =>
    ({ instanceId: 'i', files: [], warnings: [], conflicts: [], skipped: [], ...over }) as InstallPlan;

  async function showPlan(p: InstallPlan) {
    const onClose = vi.fn();
    await render(<InstallPlanDialog open title="Install optimization mods" plan={p} onClose={onClose} />);
    return onClose;
  }

  it('installs a conflicting plan only once the box is ticked, and keeps the dialog open on failure', async () => {
    const conflicting = plan({ files: [{ ...sodium }], conflicts: ['OptiFine conflicts with Sodium'] });
    replies.apply_plan = () => {
      throw 'Network error: offline';
    };
    const onClose = await showPlan(conflicting);
    expect(document.body.textContent).toContain('1 file · 1.5 KB');
    expect(button('Install').disabled).toBe(true);

    await act(async () => document.body.querySelector<HTMLInputElement>('input[type="checkbox"]')!.click());
    expect(button('Install').disabled).toBe(false);
    await click(button('Install'));
    expect(calls.find((c) => c.cmd === 'apply_plan')?.args).toEqual({ plan: conflicting });
    expect(onClose).not.toHaveBeenCalled();
    expect(ToastStore.getState().toasts.at(-1)).toMatchObject({ title: "Couldn't start the install", body: 'Network error: offline' });

    replies.apply_plan = () => null;
    await click(button('Install'));
    expect(onClose).toHaveBeenCalled();
  });

  it('shows a file icon only from an https address', async () => {
    const icons = ['https://cdn.modrinth.com/data/AANobbMI/icon.png', 'javascript:alert(1)', 'http://cdn.modrinth.com/i.png'];
    await showPlan(plan({ files: icons.map((iconUrl, i) => ({ ...sodium, versionId: `v${i}`, iconUrl })) }));
    const shown = [...document.body.querySelectorAll('.plan-row img')].map((img) => img.getAttribute('src'));
    expect(shown).toEqual([icons[0]]);
    expect(document.body.querySelectorAll('.plan-row .plan-icon-fallback')).toHaveLength(2);
  });

  it('shows only the notices and Close for a plan without files', async () => {
    await showPlan(plan({ warnings: ['Iris needs Sodium 0.6'], skipped: ['No version of Lithium fits 1.7.10'] }));
    expect(document.body.textContent).toContain('Iris needs Sodium 0.6');
    expect(document.body.textContent).toContain('No version of Lithium fits 1.7.10');
    expect(button('Close').className).toContain('btn--ghost');
    expect(() => button('Install')).toThrow();
    expect(() => button('Cancel')).toThrow();
  });
});
