import { beforeAll, describe, expect, it } from 'vitest';

import { untypedTransport } from './untypedTransport';

// The page as the loopback bridge serves it: no window message handler, an
// http origin, calls posted to /ipc and events from an event stream.
const posted: { url: string; body: string }[] = [];
let reply: () => Response = () => new Response('{"ok":true,"value":null}');
const streams: FakeEventSource[] = [];

let bridgeAnswers = true;

class FakeEventSource {
  onopen: (() => void) | null = null;
  onerror: (() => void) | null = null;
  onmessage: ((m: { data: string }) => void) | null = null;
  closed = false;
  constructor(readonly url: string) {
    streams.push(this);
    setTimeout(() => (bridgeAnswers ? this.onopen?.() : this.onerror?.()), 0);
  }
  close() {
    this.closed = true;
  }
  send(event: string, payload: unknown) {
    this.onmessage?.({ data: JSON.stringify({ event, payload }) });
  }
}

let shell: typeof import('./index');

const { call: anyCall, listen: anyListen } = untypedTransport(() => shell);
beforeAll(async () => {
  const g = globalThis as Record<string, unknown>;
  g.window = {};
  g.location = { protocol: 'http:' };
  g.EventSource = FakeEventSource;
  g.fetch = async (url: string, init: { body: string }) => (posted.push({ url, body: init.body }), reply());
  shell = await import('./index');
});

describe('the http bridge', () => {
  it('fails the call when no bridge answers, and tries again on the next', async () => {
    bridgeAnswers = false;
    await expect(anyCall('get_settings')).rejects.toThrow('No Quarn bridge answers at this address.');
    expect(posted).toEqual([]);
    expect(streams.map((s) => s.closed)).toEqual([true]);
    streams.length = 0;
    bridgeAnswers = true;
  });

  it('posts the call to /ipc after the event stream is open, and resolves or rejects as the window does', async () => {
    reply = () => new Response('{"ok":true,"value":[1,"a"]}');
    await expect(anyCall('list_tasks', { x: 1 })).resolves.toEqual([1, 'a']);
    expect(posted.at(-1)).toEqual({ url: '/ipc', body: '{"cmd":"list_tasks","args":{"x":1}}' });
    expect(streams.map((s) => s.url)).toEqual(['/events']);
    reply = () => new Response('{"ok":false,"error":"Command nope not found"}');
    await expect(anyCall('nope')).rejects.toBe('Command nope not found');
    reply = () => new Response('Forbidden', { status: 403 });
    await expect(anyCall('get_settings')).rejects.toBe('The bridge refused the call (HTTP 403).');
  });

  it('hands streamed events to the listeners of their name, in order, over one stream', async () => {
    const seen: unknown[] = [];
    const stop = await anyListen('task://update', (e) => seen.push(e.payload));
    streams[0].send('task://update', 1);
    streams[0].send('other://x', 9);
    streams[0].send('task://update', 2);
    stop();
    streams[0].send('task://update', 3);
    expect(seen).toEqual([1, 2]);
    expect(streams).toHaveLength(1);
  });

  it('serves local files from the bridge rather than the asset scheme', () => {
    expect(shell.assetProtocolUrl('/home/me/a b.png')).toBe('/asset-file/%2Fhome%2Fme%2Fa%20b.png');
  });
});
