import { beforeAll, describe, expect, it } from 'vitest';

import { untypedTransport } from './untypedTransport';

// A stand-in for the window's message handler: answers like the native
// bridge and records what the page sent.
const sent: string[] = [];
let answer: (message: string) => string = () => '{"ok":true,"value":null}';
const fakeWindow = {
  webkit: {
    messageHandlers: {
      ipc: { postMessage: async (m: string) => (sent.push(m), answer(m)) },
    },
  },
} as unknown as Window;

let shell: typeof import('./index');

const { call: anyCall, listen: anyListen } = untypedTransport(() => shell);
beforeAll(async () => {
  (globalThis as { window?: Window }).window = fakeWindow;
  shell = await import('./index');
});

describe('invoke', () => {
  it('sends the name and arguments as JSON text and resolves with the value', async () => {
    answer = () => '{"ok":true,"value":{"b":1,"a":[2]}}';
    await expect(anyCall('get_settings', { id: 'x' })).resolves.toEqual({ b: 1, a: [2] });
    expect(sent.at(-1)).toBe('{"cmd":"get_settings","args":{"id":"x"}}');
  });

  it('rejects with the error text itself', async () => {
    answer = () => '{"ok":false,"error":"Command nope not found"}';
    await expect(anyCall('nope')).rejects.toBe('Command nope not found');
  });
});

describe('events', () => {
  it('reach every listener of the name in order, until it unsubscribes', async () => {
    const seen: string[] = [];
    const stop = await anyListen('task://update', (e) => seen.push(`a${e.payload}`));
    await anyListen('task://update', (e) => seen.push(`b${e.payload}`));
    await anyListen('other://x', () => seen.push('wrong'));
    window.__quarnEmit!('task://update', 1);
    stop();
    window.__quarnEmit!('task://update', 2);
    expect(seen).toEqual(['a1', 'b1', 'b2']);
  });
});

describe('assetProtocolUrl', () => {
  it('percent-encodes the whole path', () => {
    expect(shell.assetProtocolUrl('/home/me/a b#[1].png')).toBe(
      'asset://localhost/%2Fhome%2Fme%2Fa%20b%23%5B1%5D.png',
    );
  });
});
