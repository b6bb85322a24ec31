import { Boxes, Image, Package, Sparkles, type LucideIcon } from 'lucide-react';

import { LoaderLabels, outsideImageUrl } from '../../store';
import type { DiscoverType, InstanceView, MrCategory, MrVersion, SearchParams } from '../../store';

export type { DiscoverType };

export const DiscoverTypes: { id: DiscoverType; label: string; icon: LucideIcon }[] = [
  { id: 'mod', label: 'Mods', icon: Boxes },
  { id: 'modpack', label: 'Modpacks', icon: Package },
  { id: 'resourcepack', label: 'Resource packs', icon: Image },
  { id: 'shader', label: 'Shaders', icon: Sparkles },
];

export const DiscoverSorts = [
  { value: 'relevance', label: 'Relevance' },
  { value: 'downloads', label: 'Most downloaded' },
  { value: 'follows', label: 'Most followed' },
  { value: 'newest', label: 'Newest' },
  { value: 'updated', label: 'Recently updated' },
] as const;

export const PAGE_SIZE = 24;
export const MAX_VERSIONS = 60;
export const MAX_GALLERY = 8;

export function discoverTypeOf(value: unknown): DiscoverType {
  return DiscoverTypes.some((t) => t.id === value) ? (value as DiscoverType) : 'mod';
}

export interface SearchFilters {
  loader: string | null;
  gameVersion: string | null;
}

// Mods follow the target's loader; everything but modpacks its game version.
export function searchFilters(type: DiscoverType, target: InstanceView | undefined, compatible: boolean): SearchFilters {
  const on = compatible && target !== undefined;
  return {
    loader: on && type === 'mod' ? target.loader : null,
    gameVersion: on && type !== 'modpack' ? target.gameVersion : null,
  };
}

export function searchParams(
  query: string,
  type: DiscoverType,
  filters: SearchFilters,
  categories: string[],
  sort: string,
  offset: number,
): SearchParams {
  return {
    query,
    projectType: type,
    loader: filters.loader ?? undefined,
    gameVersion: filters.gameVersion ?? undefined,
    categories,
    sort,
    offset,
    limit: PAGE_SIZE,
  };
}

export function categoryNames(all: readonly MrCategory[], type: DiscoverType): string[] {
  return all
    .filter((c) => c.project_type === type && c.header === 'categories')
    .map((c) => c.name)
    .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

export const spaced = (name: string) => name.replace(/-/g, ' ');

// "Fabric 1.21.1" for mods, the game version alone for the rest.
export function compatText(type: DiscoverType, target: InstanceView): string {
  return type === 'mod' ? `${LoaderLabels[target.loader] ?? target.loader} ${target.gameVersion}` : target.gameVersion;
}

const capitalised = (s: string) => (s ? s[0].toUpperCase() + s.slice(1) : s);

export function gameVersionsText(versions: readonly string[]): string {
  if (versions.length > 4) return `${versions[0]} – ${versions[versions.length - 1]}`;
  return versions.join(', ');
}

export function versionLine(v: MrVersion, when: string): string {
  return `${v.loaders.map(capitalised).join(', ')} · ${gameVersionsText(v.game_versions)} · ${when}`;
}

export function dependencyText(n: number): string {
  const count = n - 1;
  return `Plus ${count} required ${count === 1 ? 'dependency' : 'dependencies'}.`;
}

// A project's page on Modrinth, by its slug, else by its id (which the site
// takes as well).
export function siteUrl(projectType: string, slug: string | null, id: string): string {
  return `https://modrinth.com/${projectType}/${slug ?? id}`;
}

export function noVersionsText(type: DiscoverType): string {
  return `This project has no release for this instance's version${type === 'mod' ? ' and loader' : ''}.`;
}

// Featured pictures first, at most eight.
// Featured pictures first, https ones only (outsideImageUrl).
export function galleryOf<T extends { featured: boolean; url: string }>(gallery: readonly T[] | null | undefined): T[] {
  const list = (gallery ?? []).filter((g) => outsideImageUrl(g.url));
  return [...list.filter((g) => g.featured), ...list.filter((g) => !g.featured)].slice(0, MAX_GALLERY);
}
