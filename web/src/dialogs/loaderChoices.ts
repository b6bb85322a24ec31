import type { LoaderVersion } from '../store';

export const dialogLoaders = ['vanilla', 'fabric', 'quilt', 'forge', 'neoforge'] as const;
export type DialogLoader = (typeof dialogLoaders)[number];

export const loaderBlurbs: Record<DialogLoader, string> = {
  vanilla: 'The unmodified game, exactly as Mojang ships it.',
  fabric: 'Lightweight and fast to update. Home of Sodium, Iris and most performance mods.',
  quilt: 'A Fabric fork that also runs most Fabric mods.',
  forge: 'The classic loader with the largest catalogue of older mods.',
  neoforge: 'The modern successor to Forge, used by most new large modpacks.',
};

export function isDialogLoader(value: unknown): value is DialogLoader {
  return typeof value === 'string' && (dialogLoaders as readonly string[]).includes(value);
}

export interface Chip {
  label: string;
  className: string;
}

export function loaderVersionChip(v: LoaderVersion): Chip | null {
  if (v.recommended) return { label: 'Recommended', className: 'chip chip--accent' };
  if (!v.stable) return { label: 'Beta', className: 'chip' };
  return null;
}

export function preferredLoaderVersion(list: readonly LoaderVersion[]): string | null {
  return (list.find((v) => v.recommended) ?? list[0])?.version ?? null;
}

export interface CreateChoice {
  loader: DialogLoader;
  gameVersion: string | null;
  // null while the list is loading
  loaderVersions: readonly LoaderVersion[] | null;
  loaderVersion: string | null;
}

export function canCreate(c: CreateChoice): boolean {
  if (c.gameVersion === null) return false;
  if (c.loader === 'vanilla') return true;
  return (c.loaderVersions?.length ?? 0) > 0 && c.loaderVersion !== null;
}

// Shown once the loader's versions for the chosen game version came back empty.
export function loaderUnavailable(c: CreateChoice): boolean {
  return c.loader !== 'vanilla' && c.gameVersion !== null && c.loaderVersions !== null && c.loaderVersions.length === 0;
}
