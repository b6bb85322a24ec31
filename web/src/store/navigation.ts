import { createStore } from 'zustand/vanilla';

// The pages and what each opens with. A page is reached only with its own
// parameters, and its component takes them as props, so a wrong page or a
// wrong parameter fails the type check at the call.
export interface PageParams {
  home: NoParams;
  library: NoParams;
  instance: { id: string; tab?: InstanceTab };
  memories: NoParams;
  discover: { type?: DiscoverType; target?: string };
  servers: NoParams;
  skins: NoParams;
  performance: NoParams;
  settings: { section?: SettingsSection };
}

// No parameter at all: `{}` alone would let any object through.
export type NoParams = Record<string, never>;

export type InstanceTab = 'mods' | 'resourcepacks' | 'shaders' | 'worlds' | 'logs' | 'settings';
export type DiscoverType = 'mod' | 'modpack' | 'resourcepack' | 'shader';
export type SettingsSection =
  | 'appearance'
  | 'launcher'
  | 'game'
  | 'java'
  | 'storage'
  | 'accounts'
  | 'notifications'
  | 'about';

export type PageKey = keyof PageParams;

// A page with its parameters; `RouteOf<K>` keeps the two paired for a
// generic key, so code over any page still gives each its own.
export type RouteOf<K extends PageKey> = { [P in K]: { page: P; params: PageParams[P] } }[K];
export type Route = RouteOf<PageKey>;

// A page whose parameters may all be left out (`{}` fits them) is named alone.
export type NavigateArgs = {
  [K in PageKey]: {} extends PageParams[K] ? [page: K, params?: PageParams[K]] : [page: K, params: PageParams[K]];
}[PageKey];

type NavigationState = Route & {
  history: Route[];
  navigate: (...args: NavigateArgs) => void;
  back: () => void;
};

const HISTORY_KEPT = 20;

// The two halves of a Route, taken apart, are one again: the type system
// can't follow the pair through destructuring.
const routeOf = (page: PageKey, params: object) => ({ page, params }) as Route;

export const NavigationStore = createStore<NavigationState>()((set, get) => ({
  page: 'home',
  params: {},
  history: [],
  navigate: (...[page, params = {}]) => {
    const { page: current, params: currentParams, history } = get();
    if (page === current && JSON.stringify(params) === JSON.stringify(currentParams)) return;
    set({ ...routeOf(page, params), history: [...history.slice(-HISTORY_KEPT), routeOf(current, currentParams)] });
  },
  back: () => {
    const history = get().history;
    const last = history[history.length - 1];
    if (!last) set({ page: 'home', params: {} });
    else set({ ...last, history: history.slice(0, -1) });
  },
}));
