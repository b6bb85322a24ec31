import { lazy, type ComponentType } from 'react';

import { HomePage } from '../pages/Home/HomePage';

// Every page but home is its own chunk, fetched the first time it shows.
export type PageKey =
  | 'home'
  | 'library'
  | 'instance'
  | 'memories'
  | 'discover'
  | 'servers'
  | 'skins'
  | 'performance'
  | 'settings';

// Each page takes its own parameters as props.
type Page = ComponentType<any>;

function chunk<M>(load: () => Promise<M>, pick: (m: M) => Page): Page {
  return lazy(() => load().then((m) => ({ default: pick(m) })));
}

export const Pages: Record<PageKey, Page> = {
  home: HomePage,
  library: chunk(() => import('../pages/Library/Library'), (m) => m.LibraryPage),
  instance: chunk(() => import('../pages/Instance/InstancePage'), (m) => m.InstancePage),
  memories: chunk(() => import('../pages/Memories/Memories'), (m) => m.MemoriesPage),
  discover: chunk(() => import('../pages/Discover/Discover'), (m) => m.DiscoverPage),
  servers: chunk(() => import('../pages/Servers/Servers'), (m) => m.ServersPage),
  skins: chunk(() => import('../pages/Skins/Skins'), (m) => m.SkinsPage),
  performance: chunk(() => import('../pages/Performance/Performance'), (m) => m.PerformancePage),
  settings: chunk(() => import('../pages/Settings/SettingsPage'), (m) => m.SettingsPage),
};

// The pages the settings may name as the first page after the boot.
export const StartupPages: readonly PageKey[] = ['home', 'library', 'discover', 'servers', 'skins', 'performance', 'settings'];

// Switching between two instances remounts the instance page.
export function pageKeyOf(page: string, params: Record<string, unknown>): string {
  return page === 'instance' ? `instance-${String(params.id ?? '')}` : page;
}

export function pageFor(page: string): Page {
  return Pages[page as PageKey] ?? Pages.home;
}
