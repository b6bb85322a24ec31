import type { GameVersion } from '../store';

export interface VersionOption {
  value: string;
  label: string;
  description: string;
}

// Releases (and snapshots when asked for), in the manifest's order. A known
// supported set narrows them; an empty one tells nothing (the loader's list
// failed or isn't published), so the loader-version check decides instead.
export function visibleVersions(
  versions: readonly GameVersion[],
  showSnapshots: boolean,
  supported: ReadonlySet<string> | null,
): GameVersion[] {
  const narrow = supported !== null && supported.size > 0;
  return versions.filter(
    (v) => (v.kind === 'release' || (showSnapshots && v.kind === 'snapshot')) && (!narrow || supported.has(v.id)),
  );
}

export function versionDescription(version: GameVersion, locale?: string): string {
  if (version.kind === 'snapshot') return 'Snapshot';
  const when = new Date(version.releaseTime);
  if (Number.isNaN(when.getTime())) return '';
  return when.toLocaleDateString(locale, { month: 'short', year: 'numeric' });
}

export function versionOptions(versions: readonly GameVersion[], locale?: string): VersionOption[] {
  return versions.map((v) => ({ value: v.id, label: v.id, description: versionDescription(v, locale) }));
}

// The choice survives while it is still offered; otherwise the first offer wins.
export function keepOrFirst(offered: readonly string[], chosen: string | null): string | null {
  if (chosen !== null && offered.includes(chosen)) return chosen;
  return offered[0] ?? null;
}
