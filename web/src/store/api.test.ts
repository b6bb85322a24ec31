import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('./fakeShell'));

import { api } from './api';
import * as fake from './fakeShell';

beforeEach(() => {
  fake.resetFake();
});

const sent = async (run: () => Promise<unknown>, cmd: string) => {
  fake.answerAnyhow(cmd, () => null);
  await run();
  const c = fake.calls.at(-1)!;
  expect(c.cmd).toBe(cmd);
  return c.args;
};

describe('api', () => {
  it.each([
    ['absent optional keys stay absent', () => api.openInstanceFolder('a'), 'open_instance_folder', { id: 'a' }],
    ['a given sub-folder travels', () => api.openInstanceFolder('a', 'saves'), 'open_instance_folder', { id: 'a', sub: 'saves' }],
    ['null is sent as null', () => api.findExternalInstances(null), 'find_external_instances', { folder: null }],
    ['a plain launch sends empty options', () => api.launch('a'), 'launch_instance', { id: 'a', options: {} }],
    ['installs go to the install command', () => api.installInstance('a', true), 'install_instance_cmd', { id: 'a', verify: true }],
    ['cape requests always carry four keys', () => api.setQuarnCape({ preset: 'aurora' }), 'set_quarn_cape', { preset: 'aurora', image: null, frames: null, delay: null }],
    ['an empty cape request removes the cape', () => api.setQuarnCape(), 'set_quarn_cape', { preset: null, image: null, frames: null, delay: null }],
    [
      'searches default to no categories',
      () => api.search({ query: 'sodium', offset: 0, limit: 20, projectType: 'mod' }),
      'modrinth_search',
      { params: { query: 'sodium', offset: 0, limit: 20, projectType: 'mod', categories: [] } },
    ],
    [
      'modpack installs leave missing versions out',
      () => api.installModpack('p', undefined, 'Pack'),
      'install_modpack',
      { projectId: 'p', title: 'Pack' },
    ],
    ['versions with both filters', () => api.projectVersions('p', 'fabric', '1.21'), 'modrinth_versions', { id: 'p', loader: 'fabric', gameVersion: '1.21' }],
  ] as const)('%s', async (_, run, cmd, args) => {
    expect(await sent(run, cmd)).toEqual(args);
  });

  it('passes failures through unchanged', async () => {
    await expect(api.stop('a')).rejects.toBe('Command stop_instance not found');
  });
});
