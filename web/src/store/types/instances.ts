import type { LoaderKey } from './versions';

// Instances, their worlds and logs, and those found in other launchers.

export interface WindowSettings {
  custom: boolean;
  width: number;
  height: number;
  fullscreen: boolean;
}

export interface ModpackRef {
  projectId: string | null;
  versionId: string | null;
  title: string;
  iconUrl: string | null;
}

export interface Instance {
  id: string;
  name: string;
  icon: string;
  gameVersion: string;
  loader: LoaderKey | string;
  loaderVersion: string | null;
  createdAt: number;
  lastPlayed: number | null;
  playTimeSecs: number;
  javaPath: string | null;
  memoryMb: number | null;
  jvmPreset: string;
  jvmArgs: string;
  gameArgs: string;
  window: WindowSettings;
  gameDir: string | null;
  installedVersion: string | null;
  performancePreset: string | null;
  modpack: ModpackRef | null;
  importedFrom: string | null;
}

export interface InstanceView extends Instance {
  path: string;
  resolvedGameDir: string;
  running: boolean;
}

export interface CreateInstance {
  name: string;
  gameVersion: string;
  loader: string;
  loaderVersion?: string | null;
  icon?: string | null;
}

export interface WorldEntry {
  instanceId: string;
  instanceName: string;
  folder: string;
  lastPlayed: number;
  icon: string | null;
  path: string;
}

export interface InstanceCover {
  kind: 'screenshot' | 'world';
  path: string;
}

export interface LogEntry {
  name: string;
  kind: 'log' | 'crash';
  modified: number;
  size: number;
}

export interface ExternalInstance {
  source: string;
  path: string;
  name: string;
  gameVersion: string;
  loader: string;
  loaderVersion: string | null;
  modCount: number;
  worldCount: number;
  sizeBytes: number;
  playTimeSecs: number;
  importedAs: string | null;
  note: string | null;
  problem: string | null;
}
