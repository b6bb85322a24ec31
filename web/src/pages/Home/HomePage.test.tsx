// @vitest-environment happy-dom
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../shell', () => import('../../store/fakeShell'));

import { calls, createdInstance, replies, sampleInstance, sampleSettings } from '../../store/fakeShell';
import { DialogStore, forgetAccountReplies, InstancesStore, SettingsStore, TasksStore, ToastStore } from '../../store';
import type { InstanceView, PlannedFile, TaskInfo } from '../../store';
import { click, perTestRoot } from '../../controls/domTest';
import { HomePage } from './HomePage';

const render = perTestRoot();

const byText = (selector: string, text: string) =>
  [...document.body.querySelectorAll(selector)].find((b) => b.textContent?.includes(text));

const text = () => document.body.textContent ?? '';

function instance(id: string, name: string, fields: Partial<InstanceView> = {}) {
  return sampleInstance({
    id, name, icon: 'grass', gameVersion: '1.21.4', loader: 'fabric', loaderVersion: '0.16.14',
    installedVersion: '1.21.4', playTimeSecs: 0, modpack: null, running: false, ...fields,
  });
}

function planned(projectId: string): PlannedFile {
  return {
    projectId, versionId: 'v', title: projectId, iconUrl: null, versionNumber: '1', fileName: `${projectId}.jar`,
    url: `https://cdn.modrinth.com/${projectId}.jar`, sha1: null, sha512: null, size: 1, projectType: 'mod',
    reason: 'requested', requiredBy: null, replaces: null,
  };
}

async function showHome(instances: InstanceView[]) {
  replies.list_instances = () => instances;
  await InstancesStore.getState().refresh();
  await render(<HomePage />);
}

beforeEach(async () => {
  replies.get_settings = () => sampleSettings({ selectedInstance: null });
  replies.save_settings = ({ settings }) => settings;
  replies.recent_worlds = () => [];
  await SettingsStore.getState().load();
  TasksStore.setState({ tasks: {} });
  ToastStore.setState({ toasts: [] });
  DialogStore.setState({ createInstance: false });
  forgetAccountReplies();
});

describe('HomePage', () => {
  it('greets a player without instances and hides the news when the feed fails', async () => {
    await showHome([]);
    expect(text()).toContain("Let's get you playing.");
    expect(text()).not.toContain('Jump back in');
    expect(text()).not.toContain('Minecraft updates');
  });

  it('sets up the latest release in one click', async () => {
    replies.latest_release = () => '1.21.5';
    replies.create_instance = ({ req }) => createdInstance('minecraft-1-21-5-abc123', req);
    replies.install_instance_cmd = () => 'task-1';
    await showHome([]);
    await click(byText('button.welcome-card', 'Latest release'));

    const create = calls.find((c) => c.cmd === 'create_instance');
    expect(create?.args.req).toEqual({
      name: 'Minecraft 1.21.5', gameVersion: '1.21.5', loader: 'vanilla', loaderVersion: null, icon: 'grass',
    });
    expect(calls.find((c) => c.cmd === 'install_instance_cmd')?.args).toEqual({ id: 'minecraft-1-21-5-abc123', verify: false });
    expect(SettingsStore.getState().settings).toMatchObject({ selectedInstance: 'minecraft-1-21-5-abc123', onboarded: true });
  });

  it('installs the whole performance catalogue after a Fabric quick start, without a dialog', async () => {
    replies.latest_release = () => '1.21.5';
    replies.list_loader_game_versions = () => ['1.21.4'];
    replies.list_game_versions = () => [
      { id: '1.21.5', kind: 'release', releaseTime: '' },
      { id: '1.21.4', kind: 'release', releaseTime: '' },
    ];
    replies.create_instance = ({ req }) => createdInstance('fabric-1', req);
    replies.install_instance_cmd = () => 'task-1';
    const files = ['a', 'b', 'c'].map((projectId) => planned(projectId));
    const plan = { instanceId: 'fabric-1', files, warnings: ['w'], conflicts: [], skipped: [] };
    replies.plan_install = () => plan;
    replies.apply_plan = () => null;
    await showHome([]);
    await click(byText('button.welcome-card', 'Fabric + performance'));

    expect(calls.find((c) => c.cmd === 'create_instance')?.args.req).toMatchObject({
      name: 'Fabric 1.21.4 · Performance', loader: 'fabric', icon: 'diamond',
    });
    const requests = calls.find((c) => c.cmd === 'plan_install')?.args.requests as { projectId: string }[];
    expect(requests.map((r) => r.projectId)).toEqual([
      'sodium', 'lithium', 'ferrite-core', 'immediatelyfast', 'entityculling', 'moreculling', 'modernfix', 'dynamic-fps',
    ]);
    expect(requests[0]).toEqual({ projectId: 'sodium', projectType: 'mod', title: 'Sodium' });
    expect(calls.find((c) => c.cmd === 'apply_plan')?.args.plan).toEqual(plan);
    expect(DialogStore.getState().plan).toBeNull();
    expect(ToastStore.getState().toasts.map((t) => [t.title, t.body])).toEqual([
      ['Performance pack on its way', '3 optimization mods are downloading.'],
    ]);
  });

  it('keeps a quick start failure to one toast and frees the cards again', async () => {
    replies.latest_release = () => {
      throw 'Network error: offline';
    };
    await showHome([]);
    await click(byText('button.welcome-card', 'Fabric + performance'));
    expect(ToastStore.getState().toasts.map((t) => [t.title, t.body])).toEqual([
      ["Couldn't set up the instance", 'Network error: offline'],
    ]);
    expect(document.querySelectorAll('button.welcome-card:disabled')).toHaveLength(0);
  });

  it("follows the selected instance's task and switches instances at once", async () => {
    await showHome([instance('a', 'Alpha'), instance('b', 'Beta', { installedVersion: null })]);
    const task = {
      id: 't1', kind: 'install', title: 'Installing Alpha', stage: 'Downloading libraries', instanceId: 'a',
      progress: 0.25, filesDone: 3, filesTotal: 12, bytesDone: 0, bytesTotal: 0, bytesPerSec: 0, etaSecs: null,
      state: 'running', error: null, startedAt: 1,
    } as TaskInfo;
    await act(async () => TasksStore.getState().upsert(task));

    expect(document.querySelector('.hero-status')?.textContent).toBe('Installing Alpha');
    expect(document.querySelector('.hero-progress')?.textContent).toContain('3 / 12');
    expect(document.querySelector('.play-btn-label')?.textContent).toBe('Installing');
    expect(text()).toContain('Cape server unreachable');

    await click(document.querySelector('.hero-switch'));
    await click(byText('[role="menuitemradio"]', 'Beta'));
    expect(document.querySelector('.hero-switch')?.textContent).toContain('Beta');
    expect(document.querySelector('.hero-status')?.textContent).toBe('Not installed yet');
    expect(document.querySelector('.hero-progress')).toBeNull();
    expect(SettingsStore.getState().settings?.selectedInstance).toBe('b');
  });

  it('reads a patch note, at most its first 220 blocks, and offers an instance of its version', async () => {
    replies.patch_notes = () => [
      {
        id: 'n1', title: 'Minecraft 1.21.5', version: '1.21.5', kind: 'release', date: '2025-03-25T12:00:00Z',
        shortText: 'Spring to Life', image: null, contentPath: 'java-1.21.5.json',
      },
    ];
    replies.patch_note_body = () => Array.from({ length: 500 }, (_, i) => ({ kind: 'p', text: `block ${i}` }));
    await showHome([instance('a', 'Alpha')]);

    await click(byText('button.news-card', 'Minecraft 1.21.5'));
    expect(document.querySelectorAll('.patch-body p')).toHaveLength(220);

    await click(byText('button', 'Create a 1.21.5 instance'));
    expect(DialogStore.getState().createInstance).toEqual({ gameVersion: '1.21.5', loader: 'vanilla' });
  });

  it("shows a note's short text when its body can't be read", async () => {
    replies.patch_notes = () => [
      {
        id: 'n2', title: '25w14a', version: '25w14a', kind: 'snapshot', date: '2025-04-02',
        shortText: 'A new snapshot', image: null, contentPath: 'x.json',
      },
    ];
    await showHome([instance('a', 'Alpha')]);
    await click(byText('button.news-card', '25w14a'));
    expect(document.querySelector('.patch-body')?.textContent).toBe('A new snapshot');
  });
});
