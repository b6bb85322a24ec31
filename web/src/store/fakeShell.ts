// A stand-in for the shell module in unit tests: commands answer from a
// table the test fills, events are fired by the test.
import type { Account, Commands, CreateInstance, GameLogLine, InstanceView, TaskInfo } from './types/generated';

type Handler = (event: { event: string; id: number; payload: unknown }) => void;

// A command's answer from its arguments, typed by the native side's own
// signatures (the shell's own operations, 'shell:…', among them), so a fake
// that answers what the command never would fails the type check.
type CommandReplies = {
  [C in keyof Commands]?: (args: Commands[C]['args']) => Commands[C]['reply'] | Promise<Commands[C]['reply']>;
};
type AnyReply = (args: Record<string, unknown>) => unknown;

export const replies: CommandReplies = {};
export const calls: { cmd: string; args: Record<string, unknown> }[] = [];
export const handlers = new Map<string, Handler[]>();
export const zoomCalls: number[] = [];

export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  calls.push({ cmd, args });
  const reply = (replies as Record<string, AnyReply | undefined>)[cmd];
  if (!reply) throw `Command ${cmd} not found`;
  return (await reply(args)) as T;
}

export async function listen<T>(event: string, handler: (e: { event: string; id: number; payload: T }) => void) {
  const list = handlers.get(event) ?? [];
  list.push(handler as Handler);
  handlers.set(event, list);
  return () => {
    const now = handlers.get(event) ?? [];
    handlers.set(
      event,
      now.filter((h) => h !== handler),
    );
  };
}

export function emit(event: string, payload: unknown): void {
  for (const h of handlers.get(event) ?? []) h({ event, id: 1, payload });
}

export const appWindow = {
  onResized: (handler: Handler) => listen('window://resized', handler),
  isMinimized: async () => false,
  isMaximized: () => invoke<boolean>('shell:window_is_maximized'),
};

export async function setZoom(factor: number) {
  zoomCalls.push(factor);
  return null;
}

export function assetProtocolUrl(path: string): string {
  return 'asset://localhost/' + encodeURIComponent(path);
}

// The updater as the real shell offers it, over the fake's commands and
// events: tests answer 'shell:updater_check' and 'shell:updater_install' and
// emit 'updater://progress'.
export const updater = {
  check: (timeoutMs = 20_000) => invoke('shell:updater_check', { timeoutMs }),
  async downloadAndInstall(handle: number, onEvent: (progress: unknown) => void): Promise<void> {
    const off = await listen<{ handle: number; event: string; contentLength?: number; chunkLength?: number }>(
      'updater://progress',
      ({ payload }) => {
        if (payload.handle !== handle) return;
        const data =
          payload.event === 'Started'
            ? payload.contentLength == null
              ? {}
              : { contentLength: payload.contentLength }
            : payload.event === 'Progress'
              ? { chunkLength: payload.chunkLength ?? 0 }
              : {};
        onEvent({ event: payload.event, data });
      },
    );
    try {
      await invoke('shell:updater_install', { handle });
    } finally {
      off();
    }
  },
};

export async function appVersion() {
  return invoke<string>('shell:app_version');
}

export async function openFileDialog(options: Record<string, unknown> = {}) {
  return invoke('shell:dialog_open', { options });
}

export function callsOf(cmd: string) {
  return calls.filter((c) => c.cmd === cmd);
}

export function sampleSettings(over: Record<string, unknown> = {}) {
  return {
    theme: 'dark',
    accent: 'auto',
    glassIntensity: 0.7,
    blur: 28,
    transparency: 0.64,
    background: { kind: 'liquid', value: null, dim: 0.3 },
    motion: 'full',
    ambientEffects: true,
    uiScale: 1,
    startupPage: 'home',
    onGameLaunch: 'minimize',
    reopenOnExit: true,
    showNews: true,
    checkUpdates: true,
    notifications: { downloads: true, crashes: true, gameUpdates: true },
    cosmetics: true,
    discordPresence: true,
    discordShowServer: true,
    memories: true,
    memoriesEveryAdvancement: false,
    clips: false,
    clipSeconds: 20,
    clipQuality: '720p',
    clipsMaxMb: 5120,
    gameDataDir: null,
    downloadConcurrency: 16,
    defaultMemoryMb: 3072,
    defaultJvmArgs: '',
    defaultVersion: null,
    defaultLoader: 'fabric',
    msaClientId: null,
    activeAccount: null,
    selectedInstance: null,
    onboarded: false,
    ...over,
  };
}

// For tests of the calls themselves, whose replies don't matter: any command
// answered with anything.
export function answerAnyhow(cmd: string, reply: AnyReply): void {
  (replies as Record<string, AnyReply>)[cmd] = reply;
}

export function clearReplies(): void {
  for (const key of Object.keys(replies)) delete (replies as Record<string, unknown>)[key];
}

// Whole records for fakes to answer with, with the members a test names.
export function sampleInstance(over: Partial<InstanceView> = {}): InstanceView {
  return {
    id: 'a',
    name: 'Instance',
    icon: 'grass',
    gameVersion: '1.21.4',
    loader: 'vanilla',
    loaderVersion: null,
    createdAt: 0,
    lastPlayed: null,
    playTimeSecs: 0,
    javaPath: null,
    memoryMb: null,
    jvmPreset: 'balanced',
    jvmArgs: '',
    gameArgs: '',
    window: { custom: false, width: 854, height: 480, fullscreen: false },
    gameDir: null,
    installedVersion: null,
    performancePreset: null,
    modpack: null,
    importedFrom: null,
    path: '',
    resolvedGameDir: '',
    running: false,
    ...over,
  };
}

// The instance create_instance makes of a request.
export function createdInstance(id: string, req: CreateInstance): InstanceView {
  const { name, gameVersion, loader, loaderVersion = null, icon } = req;
  return sampleInstance({ id, name, gameVersion, loader, loaderVersion, ...(icon ? { icon } : {}) });
}

export function sampleAccount(over: Partial<Account> = {}): Account {
  return { uuid: 'u1', name: 'Alex', addedAt: 0, skinUrl: null, skinVariant: null, ...over };
}

export function sampleTask(over: Partial<TaskInfo> = {}): TaskInfo {
  return {
    id: 't',
    kind: 'install',
    title: '',
    stage: '',
    instanceId: null,
    progress: null,
    filesDone: 0,
    filesTotal: 0,
    bytesDone: 0,
    bytesTotal: 0,
    bytesPerSec: 0,
    etaSecs: null,
    state: 'running',
    error: null,
    startedAt: 0,
    ...over,
  };
}

export function logLine(text: string, over: Partial<GameLogLine> = {}): GameLogLine {
  return { level: 'INFO', thread: 'main', text, time: 0, ...over };
}

export function resetFake(): void {
  clearReplies();
  calls.length = 0;
  handlers.clear();
  zoomCalls.length = 0;
}
