// The player's settings record, one per data folder.

export interface BackgroundSettings {
  kind: string;
  value: string | null;
  dim: number;
}

export interface NotificationSettings {
  downloads: boolean;
  crashes: boolean;
  gameUpdates: boolean;
}

export interface Settings {
  theme: string;
  accent: string;
  glassIntensity: number;
  blur: number;
  transparency: number;
  background: BackgroundSettings;
  motion: string;
  ambientEffects: boolean;
  uiScale: number;
  startupPage: string;
  onGameLaunch: string;
  reopenOnExit: boolean;
  showNews: boolean;
  checkUpdates: boolean;
  notifications: NotificationSettings;
  cosmetics: boolean;
  discordPresence: boolean;
  discordShowServer: boolean;
  memories: boolean;
  memoriesEveryAdvancement: boolean;
  clips: boolean;
  clipSeconds: number;
  clipQuality: string;
  clipsMaxMb: number;
  gameDataDir: string | null;
  downloadConcurrency: number;
  defaultMemoryMb: number;
  defaultJvmArgs: string;
  defaultVersion: string | null;
  defaultLoader: string;
  msaClientId: string | null;
  activeAccount: string | null;
  selectedInstance: string | null;
  onboarded: boolean;
}
