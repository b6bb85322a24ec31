// Modrinth searches, and Modrinth's records with its own key names.

export interface SearchParams {
  query: string;
  categories?: string[];
  sort?: string;
  offset: number;
  limit: number;
  projectType: string;
  gameVersion?: string;
  loader?: string;
}

export interface MrSearchHit {
  project_id: string;
  slug: string;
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
  slug: string;
  title: string;
  description: string;
  body: string;
  icon_url: string | null;
  gallery: { url: string; title: string | null; featured: boolean; description?: string | null }[];
  license: { id: string; name: string; url?: string | null } | null;
  [key: string]: unknown;
}

export interface MrFile {
  url: string;
  filename: string;
  primary: boolean;
  size: number;
  hashes: Record<string, string>;
}

export interface MrDependency {
  version_id: string | null;
  project_id: string | null;
  file_name?: string | null;
  dependency_type: string;
}

export interface MrVersion {
  id: string;
  project_id: string;
  name: string;
  version_number: string;
  version_type: string;
  game_versions: string[];
  loaders: string[];
  files: MrFile[];
  dependencies: MrDependency[];
  date_published: string;
  downloads: number;
}
