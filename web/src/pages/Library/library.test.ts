import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../shell', () => import('../../store/fakeShell'));

import { NavigationStore, ToastStore } from '../../store';
import type { ExternalInstance, InstanceView } from '../../store';
import { calls, callsOf, replies, resetFake } from '../../store/fakeShell';
import { importFound } from './ImportLauncherDialog';
import { importModpackFile } from './Library';
import { countLine, coverKey, filterInstances, groupBySource, importRowLine } from './libraryModel';

function view(fields: Partial<InstanceView>): InstanceView {
  return {
    id: 'a', name: 'A', icon: 'grass', gameVersion: '1.20.1', loader: 'vanilla', loaderVersion: null, createdAt: 0,
    lastPlayed: null, playTimeSecs: 0, javaPath: null, memoryMb: null, jvmPreset: 'balanced', jvmArgs: '',
    gameArgs: '', window: { custom: false, width: 854, height: 480, fullscreen: false }, gameDir: null,
    installedVersion: null, performancePreset: null, modpack: null, importedFrom: null, path: '/i/a',
    resolvedGameDir: '/i/a/.minecraft', running: false, ...fields,
  };
}

function found(fields: Partial<ExternalInstance>): ExternalInstance {
  return {
    source: 'Prism Launcher', path: '/p', name: 'P', gameVersion: '1.20.1', loader: 'fabric', loaderVersion: '0.15.11',
    modCount: 0, worldCount: 0, sizeBytes: 2048, playTimeSecs: 0, importedAs: null, note: null, problem: null,
    ...fields,
  };
}

describe('the Library filter', () => {
  const instances = [
    view({ id: 'a', name: 'Survival', gameVersion: '1.20.1', loader: 'fabric' }),
    view({ id: 'b', name: 'Creative', gameVersion: '1.21.4', loader: 'vanilla' }),
    view({ id: 'c', name: 'Pack', loader: 'neoforge', modpack: { projectId: 'x', versionId: null, title: 'Better MC', iconUrl: null } }),
  ];
  it.each([
    ['', ['a', 'b', 'c']],
    ['   ', ['a', 'b', 'c']],
    ['  SURV ', ['a']],
    ['1.21', ['b']],
    ['fabric', ['a']],
    ['better mc', ['c']],
    ['survival 1.20', ['a']],
    ['nothing at all', []],
  ])('%j keeps %j', (filter, ids) => {
    expect(filterInstances(instances, filter).map((i) => i.id)).toEqual(ids);
  });

  it('counts all instances in the head', () => {
    expect(countLine(1)).toBe('1 instance · each with its own mods, settings and worlds');
    expect(countLine(3)).toBe('3 instances · each with its own mods, settings and worlds');
  });
});

describe('the cover key', () => {
  it('joins id, last play and game folder, and changes only with them', () => {
    const a = view({ id: 'a', lastPlayed: 5, gameDir: '/g' });
    const b = view({ id: 'b' });
    expect(coverKey([a, b])).toBe('a:5:/g|b:0:');
    expect(coverKey([{ ...a, name: 'Renamed', playTimeSecs: 40 }, b])).toBe(coverKey([a, b]));
    expect(coverKey([{ ...a, lastPlayed: 6 }, b])).not.toBe(coverKey([a, b]));
    expect(coverKey([])).toBe('');
  });
});

describe('the import row line', () => {
  it.each([
    [{ problem: 'Its instance.cfg is unreadable.', modCount: 3 }, 'Its instance.cfg is unreadable.'],
    [{}, '1.20.1 · Fabric 0.15.11 · 2.0 KB'],
    [{ loader: 'vanilla', loaderVersion: '9' }, '1.20.1 · Vanilla · 2.0 KB'],
    [{ loader: 'liteloader', loaderVersion: null }, '1.20.1 · liteloader · 2.0 KB'],
    [{ modCount: 1, worldCount: 2 }, '1.20.1 · Fabric 0.15.11 · 1 mod · 2 worlds · 2.0 KB'],
    [{ modCount: 12, worldCount: 1 }, '1.20.1 · Fabric 0.15.11 · 12 mods · 1 world · 2.0 KB'],
    [{ playTimeSecs: 60 }, '1.20.1 · Fabric 0.15.11 · 2.0 KB'],
    [{ playTimeSecs: 7200, note: 'Pinned' }, '1.20.1 · Fabric 0.15.11 · 2.0 KB · 2 h played · Pinned'],
    [{ gameVersion: '' }, 'Fabric 0.15.11 · 2.0 KB'],
  ])('%j reads %j', (fields, line) => {
    expect(importRowLine(found(fields))).toBe(line);
  });

  it('groups rows by source in the order the scan met them', () => {
    const rows = [found({ source: 'B', path: '1' }), found({ source: 'A', path: '2' }), found({ source: 'B', path: '3' })];
    expect(groupBySource(rows).map(([s, g]) => [s, g.map((r) => r.path)])).toEqual([
      ['B', ['1', '3']],
      ['A', ['2']],
    ]);
  });
});

describe('importing a found instance', () => {
  beforeEach(() => {
    resetFake();
    ToastStore.setState({ toasts: [] });
    replies.list_instances = () => [];
  });

  it('opens the new instance, then installs it', async () => {
    replies.import_external_instance = () => view({ id: 'made' });
    replies.install_instance_cmd = () => 'task';
    await importFound(found({ name: 'Fabric Pack' }));
    expect(NavigationStore.getState().params).toEqual({ id: 'made' });
    expect(calls.map((c) => c.cmd)).toEqual(['import_external_instance', 'list_instances', 'install_instance_cmd']);
    expect(callsOf('install_instance_cmd')[0].args).toEqual({ id: 'made', verify: false });
  });

  it.each([
    ['Cancelled', []],
    ['The disk is full.', ["Couldn't import Fabric Pack: The disk is full."]],
  ])('after %j shows %j and reads the list again', async (error, toasts) => {
    replies.import_external_instance = () => Promise.reject(error);
    await importFound(found({ name: 'Fabric Pack' }));
    expect(ToastStore.getState().toasts.map((t) => `${t.title}: ${t.body}`)).toEqual(toasts);
    expect(callsOf('list_instances')).toHaveLength(1);
  });
});

describe('importing a modpack file', () => {
  beforeEach(() => {
    resetFake();
    ToastStore.setState({ toasts: [] });
    replies.list_instances = () => [];
  });

  it('asks for a .mrpack or .zip, imports it and opens the new instance', async () => {
    replies['shell:dialog_open'] = () => '/home/p/Pack.mrpack';
    replies.import_modpack_file = () => view({ id: 'pack' });
    await importModpackFile();
    expect(callsOf('shell:dialog_open')[0].args).toEqual({
      options: { filters: [{ name: 'Modrinth modpack', extensions: ['mrpack', 'zip'] }] },
    });
    expect(callsOf('import_modpack_file')[0].args).toEqual({ path: '/home/p/Pack.mrpack' });
    expect(NavigationStore.getState().params).toEqual({ id: 'pack' });
  });

  it('does nothing when the picker is cancelled, and names a failure', async () => {
    replies['shell:dialog_open'] = () => null;
    await importModpackFile();
    expect(callsOf('import_modpack_file')).toHaveLength(0);
    replies['shell:dialog_open'] = () => '/p/cf.zip';
    replies.import_modpack_file = () => Promise.reject('This is a CurseForge modpack.');
    await importModpackFile();
    expect(ToastStore.getState().toasts.map((t) => t.title)).toEqual(["Couldn't import the modpack"]);
  });
});
