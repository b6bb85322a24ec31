import { api } from '../store';
import type { GameVersion } from '../store';

// The version list is fetched once per run (a failed fetch is tried again at
// the next opening) and the snapshot switch is kept between openings.
let cached: GameVersion[] | null = null;
let pending: Promise<GameVersion[]> | null = null;
let snapshots = false;

export const cachedGameVersions = () => cached;

export function fetchGameVersions(): Promise<GameVersion[]> {
  pending ??= api.listGameVersions().then(
    (list) => (cached = list),
    (e: unknown) => {
      pending = null;
      throw e;
    },
  );
  return pending;
}

export const snapshotsShown = () => snapshots;

export function rememberSnapshots(on: boolean): void {
  snapshots = on;
}

export function isSnapshot(versions: readonly GameVersion[], id: string | null): boolean {
  return id !== null && versions.some((v) => v.id === id && v.kind === 'snapshot');
}
