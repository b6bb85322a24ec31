// Modrinth searches, and Modrinth's records with its own key names. Search
// results, projects and categories pass through the native side as Modrinth
// wrote them, so their types here are the page's own reading of them.

export interface MrSearchHit {
  project_id: string;
  // Nullable in Modrinth's own description.
  slug: string | null;
  project_type: string;
  title: string;
  author: string;
  description: string;
  icon_url: string | null;
  downloads: number;
  follows: number;
  date_modified: string;
  display_categories: string[];
}

export interface MrSearchResponse {
  hits: MrSearchHit[];
  total_hits: number;
  offset?: number;
  limit?: number;
}

export interface MrCategory {
  name: string;
  project_type: string;
  header: string;
  icon?: string;
}

export interface MrProject {
  id: string;
  slug: string | null;
  title: string;
  description: string;
  body: string;
  icon_url: string | null;
  gallery: { url: string; title: string | null; featured: boolean; description?: string | null }[];
  license: { id: string; name: string; url?: string | null } | null;
  [key: string]: unknown;
}

export type { SearchParams, MrFile, MrDependency, MrVersion } from './generated';
