import { createElement, lazy, type ComponentType, type ReactElement } from 'react';

import { HomePage } from '../pages/Home/HomePage';
import type { PageKey, PageParams, Route, RouteOf } from '../store';

// Each page takes its own parameters as props.
type Page<K extends PageKey> = ComponentType<PageParams[K]>;

// Every page but home is its own chunk, fetched the first time it shows.
function chunk<K extends PageKey, M>(load: () => Promise<M>, pick: (m: M) => Page<K>): Page<K> {
  return lazy(() => load().then((m) => ({ default: pick(m) })));
}

export const Pages: { [K in PageKey]: Page<K> } = {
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
export const StartupPages = ['home', 'library', 'discover', 'servers', 'skins', 'performance', 'settings'] as const;

// Switching between two instances remounts the instance page.
export function pageKeyOf(route: Route): string {
  return route.page === 'instance' ? `instance-${route.params.id}` : route.page;
}

// The page's component with the page's own parameters.
export function pageElement<K extends PageKey>(route: RouteOf<K>): ReactElement {
  const Page: Page<K> = Pages[route.page];
  return createElement(Page, route.params);
}
