import { api, cachedRequest } from '../store';
import type { GameVersion } from '../store';

// The version list is fetched once per run (a failed fetch is tried again at
// the next opening) and the snapshot switch is kept between openings.
const gameVersions = cachedRequest<void, GameVersion[]>(() => api.listGameVersions());
let snapshots = false;

export const cachedGameVersions = (): GameVersion[] | null => gameVersions.fresh() ?? null;

export const fetchGameVersions = (): Promise<GameVersion[]> => gameVersions.get();

export const snapshotsShown = () => snapshots;

export function rememberSnapshots(on: boolean): void {
  snapshots = on;
}

export function isSnapshot(versions: readonly GameVersion[], id: string | null): boolean {
  return id !== null && versions.some((v) => v.id === id && v.kind === 'snapshot');
}
