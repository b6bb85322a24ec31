// The machine and the space the launcher uses on it.

export interface SystemInfo {
  os: string;
  cpu: string;
  cores: number;
  threads: number;
  totalMemoryMb: number;
  availableMemoryMb: number;
  gpus: string[];
  launcherMemoryMb: number;
  recommendedVanillaMb: number;
  recommendedModdedMb: number;
}

export interface StorageInfo {
  dataDir: string;
  launcherDir: string;
  instancesMb: number;
  librariesMb: number;
  assetsMb: number;
  versionsMb: number;
  runtimesMb: number;
  cacheMb: number;
  backupsMb: number;
}
