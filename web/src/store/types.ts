// The JSON records the native side sends and takes, with its own key names.
// Times are milliseconds since the Unix epoch unless a name says otherwise.

export type LoaderKey = 'vanilla' | 'fabric' | 'quilt' | 'forge' | 'neoforge';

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

export type TaskKind = 'install' | 'modpack' | 'content' | 'java' | 'export' | 'copy' | 'backup' | 'launch';
export type TaskState = 'running' | 'done' | 'failed' | 'cancelled';

export interface TaskInfo {
  id: string;
  kind: TaskKind | string;
  title: string;
  stage: string;
  instanceId: string | null;
  progress: number | null;
  filesDone: number;
  filesTotal: number;
  bytesDone: number;
  bytesTotal: number;
  bytesPerSec: number;
  etaSecs: number | null;
  state: TaskState;
  error: string | null;
  startedAt: number;
}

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

export interface GameVersion {
  id: string;
  kind: string;
  releaseTime: string;
}

export interface LoaderVersion {
  version: string;
  stable: boolean;
  recommended: boolean;
}

export interface JavaInstall {
  path: string;
  version: string;
  major: number;
  arch: string;
  vendor: string;
  source: 'managed' | 'system' | string;
  component: string | null;
}

export interface LaunchOptions {
  world?: string;
  server?: string;
}

export interface RunningInstance {
  instanceId: string;
  pid: number;
  startedAt: number;
}

export interface GameLogLine {
  level: string;
  thread: string;
  text: string;
  time: string;
}

export interface GameLogBatch {
  instanceId: string;
  lines: GameLogLine[];
}

export interface GameStarted {
  instanceId: string;
  pid: number;
}

export interface GameExited {
  instanceId: string;
  code: number | null;
  crashed: boolean;
  killed: boolean;
  crashReport: string | null;
  tail: string[];
  playedSecs: number;
}

export interface Spot {
  dimension: string;
  biome: string;
  biomeName: string;
  x: number;
  y: number;
  z: number;
}

export interface Memory {
  id: string;
  at: number;
  instanceId: string;
  instanceName: string;
  gameVersion: string;
  loader: string;
  world: string | null;
  server: string | null;
  category: string;
  title: string;
  description: string;
  advancement: string | null;
  spot: Spot | null;
  favorite: boolean;
  image: string | null;
  thumb: string | null;
  clip: string | null;
  clipBytes: number | null;
}

export interface Account {
  uuid: string;
  name: string;
  addedAt: number;
  skinUrl?: string | null;
  skinVariant?: string | null;
}

export interface SignInStart {
  userCode: string;
  verificationUri: string;
  expiresIn: number;
}

export interface SkinView {
  id: string;
  name: string;
  model: 'classic' | 'slim' | string;
  added: number;
  dataUrl: string;
}

export interface ProfileCapeView {
  id: string;
  alias: string;
  active: boolean;
  dataUrl: string;
}

export interface ProfileView {
  uuid: string;
  name: string;
  skinDataUrl: string | null;
  skinModel: 'classic' | 'slim' | string;
  capes: ProfileCapeView[];
}

export interface FoundSkin {
  name: string;
  source: 'link' | 'player' | string;
  model: string;
  dataUrl: string;
}

export interface NameChangeInfo {
  allowed: boolean;
  nextChangeAt: number | null;
}

export interface NameCheckResult {
  results: { name: string; status: 'available' | 'taken' | 'not_allowed' | 'invalid' | 'unknown' }[];
  limited: boolean;
}

export interface QuarnCape {
  id: string;
  url: string;
  w: number;
  h: number;
  frames: number;
  delay: number;
}

export interface CosmeticsPreset {
  slug: string;
  name: string;
  cape: QuarnCape;
}

export interface CosmeticsStatus {
  presets: CosmeticsPreset[];
  online: number;
  players: number;
  cape: QuarnCape | null;
}

export interface QuarnCapeRequest {
  preset?: string | null;
  image?: string | null;
  frames?: number | null;
  delay?: number | null;
}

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

export interface ServerEntry {
  id: string;
  name: string;
  address: string;
  category: string | null;
  description: string | null;
  featured: boolean;
  hidden: boolean;
}

export interface ServerStatus {
  latencyMs: number;
  version: string;
  protocol: number;
  playersOnline: number;
  playersMax: number;
  motd: unknown;
  favicon: string | null;
}

export interface ExportOptions {
  name: string;
  version: string;
  summary?: string | null;
  include: string[];
  outPath: string;
}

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

export interface PatchNote {
  id: string;
  title: string;
  version: string;
  kind: string;
  date: string;
  shortText: string;
  image: string | null;
  contentPath: string;
}

export interface PatchNoteBlock {
  kind: 'p' | 'h' | 'li';
  text: string;
}
