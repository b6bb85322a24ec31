import { invoke } from '../shell';
import type {
  Account,
  ContentRow,
  ContentUpdate,
  CosmeticsStatus,
  CreateInstance,
  ExportOptions,
  ExternalInstance,
  FoundSkin,
  GameVersion,
  Instance,
  InstallPlan,
  InstanceCover,
  InstanceView,
  JavaInstall,
  LaunchOptions,
  LoaderVersion,
  LogEntry,
  Memory,
  MrCategory,
  MrProject,
  MrSearchResponse,
  MrVersion,
  NameChangeInfo,
  NameCheckResult,
  PatchNote,
  PatchNoteBlock,
  PlanRequest,
  ProfileView,
  ProjectType,
  QuarnCape,
  QuarnCapeRequest,
  ResourcePackRow,
  RunningInstance,
  SearchParams,
  ServerEntry,
  ServerStatus,
  Settings,
  ShaderState,
  SignInStart,
  SkinView,
  StorageInfo,
  SystemInfo,
  TaskInfo,
  TrashItem,
  WorldEntry,
} from './types';

// Arguments the caller left out travel as absent keys, not as nulls: the
// native side tells "not given" from "given as null" for optional records.
function call<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const sent: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args)) if (value !== undefined) sent[key] = value;
  return invoke<T>(cmd, sent);
}

// One wrapper per native command; each returns the reply unchanged and lets
// failures reach the caller.
export const api = {
  // Settings and tasks
  getSettings: () => call<Settings>('get_settings'),
  saveSettings: (settings: Settings) => call<Settings>('save_settings', { settings }),
  resetSettings: () => call<Settings>('reset_settings'),
  listTasks: () => call<TaskInfo[]>('list_tasks'),
  cancelTask: (id: string) => call<null>('cancel_task', { id }),

  // Instances
  listInstances: () => call<InstanceView[]>('list_instances'),
  getInstance: (id: string) => call<InstanceView>('get_instance', { id }),
  createInstance: (req: CreateInstance) => call<InstanceView>('create_instance', { req }),
  updateInstance: (instance: Instance) => call<InstanceView>('update_instance', { instance }),
  duplicateInstance: (id: string, name: string) => call<InstanceView>('duplicate_instance', { id, name }),
  deleteInstance: (id: string) => call<null>('delete_instance', { id }),
  backupInstance: (id: string) => call<string>('backup_instance', { id }),
  listWorlds: (id: string) => call<WorldEntry[]>('list_worlds', { id }),
  recentWorlds: (limit: number) => call<WorldEntry[]>('recent_worlds', { limit }),
  recentScreenshots: (limit: number) => call<string[]>('recent_screenshots', { limit }),
  instanceCovers: () => call<Record<string, InstanceCover>>('instance_covers'),
  findExternalInstances: (folder?: string | null) => call<ExternalInstance[]>('find_external_instances', { folder }),
  importExternalInstance: (path: string) => call<InstanceView>('import_external_instance', { path }),

  // Game versions, loaders, launch
  listGameVersions: () => call<GameVersion[]>('list_game_versions'),
  latestRelease: () => call<string>('latest_release'),
  installInstance: (id: string, verify: boolean) => call<string>('install_instance_cmd', { id, verify }),
  listLoaderVersions: (loader: string, gameVersion: string) =>
    call<LoaderVersion[]>('list_loader_versions', { loader, gameVersion }),
  listLoaderGameVersions: (loader: string) => call<string[]>('list_loader_game_versions', { loader }),
  launch: (id: string, options: LaunchOptions = {}) => call<null>('launch_instance', { id, options }),
  stop: (id: string) => call<null>('stop_instance', { id }),
  runningInstances: () => call<RunningInstance[]>('running_instances'),
  injectGameLog: (id: string, text: string) => call<null>('inject_game_log', { id, text }),

  // Memories
  listMemories: () => call<Memory[]>('list_memories'),
  setMemoryFavorite: (id: string, favorite: boolean) => call<Memory>('set_memory_favorite', { id, favorite }),
  deleteMemory: (id: string) => call<null>('delete_memory', { id }),
  revealMemory: (id: string) => call<null>('reveal_memory', { id }),
  deleteMemoryClip: (id: string) => call<Memory>('delete_memory_clip', { id }),

  // Java
  listJava: () => call<JavaInstall[]>('list_java'),
  inspectJava: (path: string) => call<JavaInstall>('inspect_java', { path }),
  installJavaRuntime: (component: string, major: number) =>
    call<string>('install_java_runtime', { component, major }),

  // Accounts
  listAccounts: () => call<Account[]>('list_accounts'),
  setActiveAccount: (uuid: string) => call<null>('set_active_account', { uuid }),
  removeAccount: (uuid: string) => call<null>('remove_account', { uuid }),
  beginSignIn: () => call<SignInStart>('begin_sign_in'),
  cancelSignIn: () => call<null>('cancel_sign_in'),
  checkActiveAccount: () => call<Account | null>('check_active_account'),

  // Skins, capes, names, cosmetics
  listSkins: () => call<SkinView[]>('list_skins'),
  importSkin: (path: string, name: string, model: string) => call<SkinView>('import_skin', { path, name, model }),
  updateSkin: (id: string, name: string, model: string) => call<null>('update_skin', { id, name, model }),
  deleteSkin: (id: string) => call<null>('delete_skin', { id }),
  getProfile: () => call<ProfileView>('get_profile'),
  applySkin: (id: string) => call<ProfileView>('apply_skin', { id }),
  setCape: (capeId: string | null) => call<ProfileView>('set_cape', { capeId }),
  saveCurrentSkin: () => call<SkinView>('save_current_skin'),
  findPlayerSkin: (name: string) => call<FoundSkin>('find_player_skin', { name }),
  nameChangeInfo: () => call<NameChangeInfo>('name_change_info'),
  checkNames: (names: string[], want: number) => call<NameCheckResult>('check_names', { names, want }),
  changeName: (name: string) => call<ProfileView>('change_name', { name }),
  fetchSkinLink: (url: string) => call<FoundSkin>('fetch_skin_link', { url }),
  saveFoundSkin: (name: string, model: string, dataUrl: string) =>
    call<SkinView>('save_found_skin', { name, model, dataUrl }),
  optifineCape: () => call<string | null>('optifine_cape'),
  openOptifineCapeEditor: () => call<null>('open_optifine_cape_editor'),
  cosmeticsSupported: (loader: string, gameVersion: string) =>
    call<boolean>('cosmetics_supported', { loader, gameVersion }),
  deleteQuarnData: () => call<null>('delete_quarn_data'),
  cosmeticsStatus: () => call<CosmeticsStatus>('cosmetics_status'),
  // All four keys always travel: a missing one would read as "keep".
  setQuarnCape: (req: QuarnCapeRequest = {}) =>
    invoke<QuarnCape>('set_quarn_cape', {
      preset: req.preset ?? null,
      image: req.image ?? null,
      frames: req.frames ?? null,
      delay: req.delay ?? null,
    }),

  // Modrinth
  search: (params: SearchParams) =>
    call<MrSearchResponse>('modrinth_search', { params: { ...params, categories: params.categories ?? [] } }),
  project: (id: string) => call<MrProject>('modrinth_project', { id }),
  projectVersions: (id: string, loader?: string | null, gameVersion?: string | null) =>
    call<MrVersion[]>('modrinth_versions', { id, loader, gameVersion }),
  categories: () => call<MrCategory[]>('modrinth_categories'),

  // Instance content
  listContent: (id: string, projectType: ProjectType | string) =>
    call<ContentRow[]>('list_content', { id, projectType }),
  setContentEnabled: (id: string, key: string, enabled: boolean) =>
    call<null>('set_content_enabled', { id, key, enabled }),
  removeContent: (id: string, keys: string[]) => call<null>('remove_content', { id, keys }),
  listTrash: (id: string) => call<TrashItem[]>('list_trash', { id }),
  restoreTrash: (id: string, trashName: string) => call<null>('restore_trash', { id, trashName }),
  emptyTrash: (id: string) => call<null>('empty_trash', { id }),
  planInstall: (id: string, requests: PlanRequest[]) => call<InstallPlan>('plan_install', { id, requests }),
  applyPlan: (plan: InstallPlan) => call<null>('apply_plan', { plan }),
  checkUpdates: (id: string, projectType: ProjectType | string) =>
    call<ContentUpdate[]>('check_updates', { id, projectType }),
  importContentFiles: (id: string, projectType: ProjectType | string, paths: string[]) =>
    call<number>('import_content_files', { id, projectType, paths }),
  getGameOptions: (id: string) => call<Record<string, string>>('get_game_options', { id }),
  setGameOptions: (id: string, values: Record<string, string>) => call<null>('set_game_options', { id, values }),
  listResourcePacks: (id: string) => call<ResourcePackRow[]>('list_resource_packs', { id }),
  setResourcePacks: (id: string, enabled: string[]) => call<null>('set_resource_packs', { id, enabled }),
  shaderState: (id: string) => call<ShaderState>('shader_state', { id }),
  setActiveShader: (id: string, pack: string | null) => call<null>('set_active_shader', { id, pack }),

  // Servers
  listServers: () => call<ServerEntry[]>('list_servers'),
  addServer: (name: string, address: string) => call<ServerEntry>('add_server', { name, address }),
  editServer: (id: string, name: string, address: string) => call<null>('edit_server', { id, name, address }),
  removeServer: (id: string) => call<null>('remove_server', { id }),
  setServerHidden: (id: string, hidden: boolean) => call<null>('set_server_hidden', { id, hidden }),
  pingServer: (address: string) => call<ServerStatus>('ping_server', { address }),

  // Modpacks
  importModpackFile: (path: string) => call<InstanceView>('import_modpack_file', { path }),
  installModpack: (projectId: string, versionId: string | null | undefined, title: string, iconUrl?: string | null) =>
    call<InstanceView>('install_modpack', { projectId, versionId, title, iconUrl }),
  exportModpack: (id: string, options: ExportOptions) => call<string>('export_modpack', { id, options }),

  // System, folders, links
  systemInfo: () => call<SystemInfo>('system_info'),
  patchNotes: (limit: number) => call<PatchNote[]>('patch_notes', { limit }),
  patchNoteBody: (contentPath: string) => call<PatchNoteBlock[]>('patch_note_body', { contentPath }),
  panorama: () => call<string[]>('panorama'),
  importBackground: (path: string) => call<string>('import_background', { path }),
  openPath: (path: string) => call<null>('open_path', { path }),
  openInstanceFolder: (id: string, sub?: string) => call<null>('open_instance_folder', { id, sub }),
  openUrl: (url: string) => call<null>('open_url', { url }),
  listLogs: (id: string) => call<LogEntry[]>('list_logs', { id }),
  readLog: (id: string, name: string, kind: string) => call<string>('read_log', { id, name, kind }),
  readCrashReport: (path: string) => call<string>('read_crash_report', { path }),
  storageInfo: () => call<StorageInfo>('storage_info'),
  clearCache: () => call<null>('clear_cache'),
};

export type Api = typeof api;
