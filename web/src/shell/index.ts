// The page's one road to the native side: commands, events, the window, the
// web view's zoom, file dialogs, the app version and local file addresses.
// Nothing else in the UI touches the webview's own objects.

import type { Commands, Events, FileDialogOptions, FileFilter } from '../store/types/generated';

declare const __QUARN_TEST_HOOKS__: boolean | undefined;

// Every command and shell operation, with the arguments it takes and the
// reply it gives, from the native side's own signatures.
export type Command = keyof Commands;
export type ArgsOf<C extends Command> = Commands[C]['args'];
export type ReplyOf<C extends Command> = Commands[C]['reply'];
// The arguments of a call: left out when the command may take none.
export type ArgsParam<C extends Command> = {} extends ArgsOf<C> ? [args?: ArgsOf<C>] : [args: ArgsOf<C>];
export type EventName = keyof Events;

// What the page's policy refused since the page started, for the window and
// browser tests of the test-hooks build (empty elsewhere).
export const policyViolations: string[] = [];
if (typeof __QUARN_TEST_HOOKS__ !== 'undefined' && __QUARN_TEST_HOOKS__ && typeof document !== 'undefined')
  document.addEventListener('securitypolicyviolation', (e) =>
    policyViolations.push(`${e.effectiveDirective} ${e.blockedURI} ${e.sourceFile}:${e.lineNumber}`),
  );

type Envelope = { ok: true; value: unknown } | { ok: false; error: string };

interface MessageHandler {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> };
    __quarnEmit?: (event: string, payload: unknown) => void;
  }
}

function nativeChannel(): MessageHandler | undefined {
  return window.webkit?.messageHandlers?.ipc;
}

// Outside the window, the test builds serve the page from a loopback bridge
// into the same router: calls are posted to /ipc and events arrive as
// server-sent events on /events.
function servedOverHttp(): boolean {
  const protocol = typeof location === 'undefined' ? '' : location.protocol;
  return !nativeChannel() && (protocol === 'http:' || protocol === 'https:');
}

let eventStream: Promise<void> | undefined;

// Resolves once the stream is open, so no event sent after a call is missed;
// rejects when nothing answers there (a page served without the bridge).
function openEventStream(): Promise<void> {
  eventStream ??= new Promise((resolve, reject) => {
    const source = new EventSource('/events');
    let opened = false;
    source.onopen = () => {
      opened = true;
      resolve();
    };
    source.onerror = () => {
      if (opened) return; // the stream reconnects by itself
      source.close();
      eventStream = undefined;
      reject(new Error('No Quarn bridge answers at this address.'));
    };
    source.onmessage = (m: MessageEvent<string>) => {
      const { event, payload } = JSON.parse(m.data) as { event: string; payload: unknown };
      deliver(event, payload);
    };
  });
  return eventStream;
}

async function post(message: string): Promise<string> {
  if (servedOverHttp()) {
    await openEventStream();
    const reply = await fetch('/ipc', { method: 'POST', body: message, credentials: 'same-origin' });
    if (!reply.ok) throw `The bridge refused the call (HTTP ${reply.status}).`;
    return reply.text();
  }
  const handler = nativeChannel();
  if (!handler) throw new Error('Not running inside the Quarn window.');
  return String(await handler.postMessage(message));
}

// Resolves with the command's JSON reply; rejects with its error text. The
// typed callers (the store's api and the operations below) give the
// arguments their command's type.
export async function invoke<C extends Command>(cmd: C, args: object = {}): Promise<ReplyOf<C>> {
  const text = await post(JSON.stringify({ cmd, args }));
  const reply = JSON.parse(text) as Envelope;
  if (reply.ok) return reply.value as ReplyOf<C>;
  throw reply.error;
}

// One of the shell's own operations, its arguments checked against the
// native side's.
function operation<C extends Extract<Command, `shell:${string}`>>(cmd: C, ...[args]: ArgsParam<C>) {
  return invoke(cmd, args ?? {});
}

export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}
export type EventHandler<T> = (event: ShellEvent<T>) => void;

const listeners = new Map<string, Map<number, EventHandler<unknown>>>();
let nextListener = 1;

function deliver(event: string, payload: unknown) {
  const handlers = listeners.get(event);
  if (!handlers) return;
  for (const [id, handler] of [...handlers]) {
    try {
      handler({ event, id, payload });
    } catch (e) {
      console.error(e);
    }
  }
}

// The native side calls this for every event, in the order it sent them.
window.__quarnEmit = deliver;

// Resolves with the function that ends the subscription. The payload is the
// type the native side binds the event's name to.
export async function listen<E extends EventName>(event: E, handler: EventHandler<Events[E]>): Promise<() => void> {
  const id = nextListener++;
  let handlers = listeners.get(event);
  if (!handlers) listeners.set(event, (handlers = new Map()));
  handlers.set(id, handler as EventHandler<unknown>);
  if (servedOverHttp()) await openEventStream();
  return () => {
    handlers.delete(id);
    if (handlers.size === 0 && listeners.get(event) === handlers) listeners.delete(event);
  };
}

export type WindowShape = Events['window://resized'];

// The window "main", which the page lives in.
export const appWindow = {
  minimize: () => operation('shell:window_minimize'),
  unminimize: () => operation('shell:window_unminimize'),
  toggleMaximize: () => operation('shell:window_toggle_maximize'),
  close: () => operation('shell:window_close'),
  startDragging: () => operation('shell:window_start_dragging'),
  show: () => operation('shell:window_show'),
  setFocus: () => operation('shell:window_focus'),
  isMaximized: () => operation('shell:window_is_maximized'),
  isMinimized: () => operation('shell:window_is_minimized'),
  isFocused: () => operation('shell:window_is_focused'),
  onResized: (handler: EventHandler<WindowShape>) => listen('window://resized', handler),
};

export const setZoom = (factor: number) => operation('shell:webview_set_zoom', { factor });

export type { FileFilter };
export type OpenDialogOptions = FileDialogOptions;
export type SaveDialogOptions = Omit<OpenDialogOptions, 'multiple' | 'directory'>;

// The chosen path, the list of them when `multiple`, or null when cancelled.
export function openFileDialog(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export function openFileDialog(options?: OpenDialogOptions): Promise<string | null>;
export function openFileDialog(options: OpenDialogOptions = {}) {
  return operation('shell:dialog_open', { options });
}

export const saveFileDialog = (options: SaveDialogOptions = {}) => operation('shell:dialog_save', { options });

export const appVersion = () => operation('shell:app_version');

// An update the feed offers; the native side keeps its address and signature
// behind the handle.
export type UpdateOfferInfo = NonNullable<ReplyOf<'shell:updater_check'>>;

export type UpdateProgress =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data: Record<string, never> };

export type ProgressPayload = Events['updater://progress'];

// The self-updater: a check of the feed (null when nothing newer), and the
// download and install of an offer, which ends with the program starting
// again; the promise then never settles.
export const updater = {
  check: (timeoutMs = 20_000) => operation('shell:updater_check', { timeoutMs }),
  async downloadAndInstall(handle: number, onEvent: (progress: UpdateProgress) => void): Promise<void> {
    const unlisten = await listen('updater://progress', ({ payload }) => {
      if (payload.handle !== handle) return;
      if (payload.event === 'Started')
        onEvent({ event: 'Started', data: payload.contentLength == null ? {} : { contentLength: payload.contentLength } });
      else if (payload.event === 'Progress') onEvent({ event: 'Progress', data: { chunkLength: payload.chunkLength ?? 0 } });
      else onEvent({ event: 'Finished', data: {} });
    });
    try {
      await operation('shell:updater_install', { handle });
    } finally {
      unlisten();
    }
  },
};

// The asset-protocol address of a local file; the native side serves it only
// inside the program's own folders.
export function assetProtocolUrl(path: string): string {
  if (servedOverHttp()) return '/asset-file/' + encodeURIComponent(path);
  return 'asset://localhost/' + encodeURIComponent(path);
}

export type FileDrop = Events['window://file-drop'];

// Files dragged onto the window: enter and over while they hover, leave, or
// drop with their paths.
export const onFileDrop = (handler: (drop: FileDrop) => void) => listen('window://file-drop', (e) => handler(e.payload));
