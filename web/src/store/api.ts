import { invoke, type ArgsParam, type Command, type ReplyOf } from '../shell';

import type {
  ExportOptions,
  Instance,
  InstallPlan,
  LaunchOptions,
  MrCategory,
  MrProject,
  MrSearchResponse,
  PlanRequest,
  ProjectType,
  QuarnCapeRequest,
  SearchParams,
  Settings,
  CreateInstance,
} from './types';


// Arguments the caller left out travel as absent keys, not as nulls: the
// native side tells "not given" from "given as null" for optional records.
// The command map comes from the native side's own signatures (each
// command's body's argument record and reply), so a wrapper that passes or
// expects what the command doesn't fails the type check.
function call<C extends Command>(cmd: C, ...[args]: ArgsParam<C>): Promise<ReplyOf<C>> {
  const sent: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args ?? {})) if (value !== undefined) sent[key] = value;
  return invoke(cmd, sent);
}

// One wrapper per native command; each returns the reply unchanged and lets
// failures reach the caller.
export const api = {
  // Settings and tasks
  getSettings: () => call('get_settings'),
  saveSettings: (settings: Settings) => call('save_settings', { settings }),
  resetSettings: () => call('reset_settings'),
  listTasks: () => call('list_tasks'),
  cancelTask: (id: string) => call('cancel_task', { id }),

  // Instances
  listInstances: () => call('list_instances'),
  getInstance: (id: string) => call('get_instance', { id }),
  createInstance: (req: CreateInstance) => call('create_instance', { req }),
  updateInstance: (instance: Instance) => call('update_instance', { instance }),
  duplicateInstance: (id: string, name: string) => call('duplicate_instance', { id, name }),
  deleteInstance: (id: string) => call('delete_instance', { id }),
  backupInstance: (id: string) => call('backup_instance', { id }),
  listWorlds: (id: string) => call('list_worlds', { id }),
  recentWorlds: (limit: number) => call('recent_worlds', { limit }),
  recentScreenshots: (limit: number) => call('recent_screenshots', { limit }),
  instanceCovers: () => call('instance_covers'),
  findExternalInstances: (folder?: string | null) => call('find_external_instances', { folder }),
  importExternalInstance: (path: string) => call('import_external_instance', { path }),

  // Game versions, loaders, launch
  listGameVersions: () => call('list_game_versions'),
  latestRelease: () => call('latest_release'),
  installInstance: (id: string, verify: boolean) => call('install_instance_cmd', { id, verify }),
  listLoaderVersions: (loader: string, gameVersion: string) =>
    call('list_loader_versions', { loader, gameVersion }),
  listLoaderGameVersions: (loader: string) => call('list_loader_game_versions', { loader }),
  launch: (id: string, options: LaunchOptions = {}) => call('launch_instance', { id, options }),
  stop: (id: string) => call('stop_instance', { id }),
  runningInstances: () => call('running_instances'),
  injectGameLog: (id: string, text: string) => call('inject_game_log', { id, text }),

  // Memories
  listMemories: () => call('list_memories'),
  setMemoryFavorite: (id: string, favorite: boolean) => call('set_memory_favorite', { id, favorite }),
  deleteMemory: (id: string) => call('delete_memory', { id }),
  revealMemory: (id: string) => call('reveal_memory', { id }),
  deleteMemoryClip: (id: string) => call('delete_memory_clip', { id }),

  // Java
  listJava: () => call('list_java'),
  inspectJava: (path: string) => call('inspect_java', { path }),
  installJavaRuntime: (component: string, major: number) =>
    call('install_java_runtime', { component, major }),

  // Accounts
  listAccounts: () => call('list_accounts'),
  setActiveAccount: (uuid: string) => call('set_active_account', { uuid }),
  removeAccount: (uuid: string) => call('remove_account', { uuid }),
  beginSignIn: () => call('begin_sign_in'),
  cancelSignIn: () => call('cancel_sign_in'),
  checkActiveAccount: () => call('check_active_account'),

  // Skins, capes, names, cosmetics
  listSkins: () => call('list_skins'),
  importSkin: (path: string, name: string, model: string) => call('import_skin', { path, name, model }),
  updateSkin: (id: string, name: string, model: string) => call('update_skin', { id, name, model }),
  deleteSkin: (id: string) => call('delete_skin', { id }),
  getProfile: () => call('get_profile'),
  applySkin: (id: string) => call('apply_skin', { id }),
  setCape: (capeId: string | null) => call('set_cape', { capeId }),
  saveCurrentSkin: () => call('save_current_skin'),
  findPlayerSkin: (name: string) => call('find_player_skin', { name }),
  nameChangeInfo: () => call('name_change_info'),
  checkNames: (names: string[], want: number) => call('check_names', { names, want }),
  changeName: (name: string) => call('change_name', { name }),
  fetchSkinLink: (url: string) => call('fetch_skin_link', { url }),
  saveFoundSkin: (name: string, model: string, dataUrl: string) =>
    call('save_found_skin', { name, model, dataUrl }),
  optifineCape: () => call('optifine_cape'),
  openOptifineCapeEditor: () => call('open_optifine_cape_editor'),
  cosmeticsSupported: (loader: string, gameVersion: string) =>
    call('cosmetics_supported', { loader, gameVersion }),
  deleteQuarnData: () => call('delete_quarn_data'),
  cosmeticsStatus: () => call('cosmetics_status'),
  // All four keys always travel: a missing one would read as "keep".
  setQuarnCape: (req: QuarnCapeRequest = {}) =>
    call('set_quarn_cape', {
      preset: req.preset ?? null,
      image: req.image ?? null,
      frames: req.frames ?? null,
      delay: req.delay ?? null,
    }),

  // Modrinth
  // Modrinth's own documents pass through as they came; the page reads them
  // with its own types of Modrinth's records.
  search: (params: SearchParams) =>
    call('modrinth_search', { params: { ...params, categories: params.categories ?? [] } }) as Promise<MrSearchResponse>,
  project: (id: string) => call('modrinth_project', { id }) as Promise<MrProject>,
  projectVersions: (id: string, loader?: string | null, gameVersion?: string | null) =>
    call('modrinth_versions', { id, loader, gameVersion }),
  categories: () => call('modrinth_categories') as Promise<MrCategory[]>,

  // Instance content
  listContent: (id: string, projectType: ProjectType | string) =>
    call('list_content', { id, projectType }),
  setContentEnabled: (id: string, key: string, enabled: boolean) =>
    call('set_content_enabled', { id, key, enabled }),
  removeContent: (id: string, keys: string[]) => call('remove_content', { id, keys }),
  listTrash: (id: string) => call('list_trash', { id }),
  restoreTrash: (id: string, trashName: string) => call('restore_trash', { id, trashName }),
  emptyTrash: (id: string) => call('empty_trash', { id }),
  planInstall: (id: string, requests: PlanRequest[]) => call('plan_install', { id, requests }),
  applyPlan: (plan: InstallPlan) => call('apply_plan', { plan }),
  checkUpdates: (id: string, projectType: ProjectType | string) =>
    call('check_updates', { id, projectType }),
  importContentFiles: (id: string, projectType: ProjectType | string, paths: string[]) =>
    call('import_content_files', { id, projectType, paths }),
  getGameOptions: (id: string) => call('get_game_options', { id }),
  setGameOptions: (id: string, values: Record<string, string>) => call('set_game_options', { id, values }),
  listResourcePacks: (id: string) => call('list_resource_packs', { id }),
  setResourcePacks: (id: string, enabled: string[]) => call('set_resource_packs', { id, enabled }),
  shaderState: (id: string) => call('shader_state', { id }),
  setActiveShader: (id: string, pack: string | null) => call('set_active_shader', { id, pack }),

  // Servers
  listServers: () => call('list_servers'),
  addServer: (name: string, address: string) => call('add_server', { name, address }),
  editServer: (id: string, name: string, address: string) => call('edit_server', { id, name, address }),
  removeServer: (id: string) => call('remove_server', { id }),
  setServerHidden: (id: string, hidden: boolean) => call('set_server_hidden', { id, hidden }),
  pingServer: (address: string) => call('ping_server', { address }),

  // Modpacks
  importModpackFile: (path: string) => call('import_modpack_file', { path }),
  installModpack: (projectId: string, versionId: string | null | undefined, title: string, iconUrl?: string | null) =>
    call('install_modpack', { projectId, versionId, title, iconUrl }),
  exportModpack: (id: string, options: ExportOptions) => call('export_modpack', { id, options }),

  // System, folders, links
  systemInfo: () => call('system_info'),
  patchNotes: (limit: number) => call('patch_notes', { limit }),
  patchNoteBody: (contentPath: string) => call('patch_note_body', { contentPath }),
  panorama: () => call('panorama'),
  importBackground: (path: string) => call('import_background', { path }),
  openPath: (path: string) => call('open_path', { path }),
  openInstanceFolder: (id: string, sub?: string) => call('open_instance_folder', { id, sub }),
  openUrl: (url: string) => call('open_url', { url }),
  listLogs: (id: string) => call('list_logs', { id }),
  readLog: (id: string, name: string, kind: string) => call('read_log', { id, name, kind }),
  readCrashReport: (path: string) => call('read_crash_report', { path }),
  storageInfo: () => call('storage_info'),
  clearCache: () => call('clear_cache'),
};

export type Api = typeof api;
