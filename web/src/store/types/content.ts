// An instance's mods, resource packs and shaders, and plans to install more.

export type ProjectType = 'mod' | 'resourcepack' | 'shader';

export interface ContentRow {
  key: string;
  fileName: string;
  enabled: boolean;
  size: number;
  title: string;
  version: string | null;
  iconUrl: string | null;
  localIcon: string | null;
  projectId: string | null;
  versionId: string | null;
  source: 'modrinth' | 'local';
  modified: number;
}

export interface ContentEntry {
  [key: string]: unknown;
}

export interface TrashItem {
  trashName: string;
  key: string;
  title: string;
  removedAt: number;
  entry: ContentEntry | null;
  wasEnabled: boolean;
}

export interface ContentUpdate {
  key: string;
  projectId: string;
  title: string;
  currentVersion: string | null;
  newVersion: string;
  versionId: string;
  projectType: string;
}

export interface PlanRequest {
  projectId: string;
  projectType: ProjectType | string;
  versionId?: string;
  title?: string;
}

export interface PlannedFile {
  projectId: string;
  versionId: string;
  title: string;
  iconUrl: string | null;
  versionNumber: string;
  fileName: string;
  url: string;
  sha1: string | null;
  sha512: string | null;
  size: number;
  projectType: string;
  reason: 'requested' | 'dependency' | 'update';
  requiredBy: string | null;
  replaces: string | null;
}

export interface InstallPlan {
  instanceId: string;
  files: PlannedFile[];
  warnings: string[];
  conflicts: string[];
  skipped: string[];
}

export interface ResourcePackRow {
  fileName: string;
  title: string;
  description: string;
  packFormat: number | null;
  icon: string | null;
  enabled: boolean;
  order: number | null;
  compatible: boolean;
  size: number;
}

export interface ShaderPackRow {
  fileName: string;
  title: string;
  size: number;
}

export interface ShaderState {
  packs: ShaderPackRow[];
  active: string | null;
  enabled: boolean;
  support: 'iris' | 'oculus' | 'optifine' | 'none';
}
