// Local files through the bridge's stand-in for the asset scheme: the
// headers the scheme gives, each request's range applied once, and a file
// far larger than memory sent as it is read, never held whole.

import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, readFileSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeHome, startBridge } from './harness.mjs';

const GiB = 1024 ** 3;
const clipSize = 3 * GiB;

describe('asset files', { timeout: 120_000 }, () => {
  let home;
  let bridge;
  let media;
  before(async () => {
    home = makeHome();
    media = join(home.data, 'media');
    mkdirSync(media, { recursive: true });
    writeFileSync(join(media, 'cover.png'), '0123456789');
    // Sparse: costs no disk.
    writeFileSync(join(media, 'clip.mp4'), '');
    truncateSync(join(media, 'clip.mp4'), clipSize - 4);
    appendFileSync(join(media, 'clip.mp4'), 'TAIL');
    bridge = await startBridge(home);
  });
  after(async () => {
    await bridge?.stop();
    home?.remove();
  });

  // The answer's headers and the first `keep` bytes of its body; the rest is
  // left unread.
  const get = async (name, range, keep = Infinity) => {
    const headers = { Cookie: `quarn_bridge=${bridge.token}` };
    if (range) headers.Range = range;
    // A failed fetch says only "fetch failed"; what failed is in its cause.
    const r = await fetch(`${bridge.origin}/asset-file/${encodeURIComponent(join(media, name))}`, { headers }).catch(
      (e) => {
        throw new Error(`${name} ${range ?? ''}: ${e.message}: ${e.cause?.code ?? ''} ${e.cause?.message ?? e.cause ?? ''}`);
      },
    );
    const chunks = [];
    let got = 0;
    const reader = r.body.getReader();
    while (got < keep) {
      const { value, done } = await reader.read();
      if (done) break;
      chunks.push(value);
      got += value.length;
    }
    await reader.cancel();
    return {
      status: r.status,
      type: r.headers.get('content-type'),
      length: r.headers.get('content-length'),
      range: r.headers.get('content-range'),
      body: Buffer.concat(chunks),
    };
  };
  const peakMemory = () => Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${bridge.pid}/status`, 'utf8'))[1]) * 1024;

  it('answers as the scheme does, each range applied once', async () => {
    const cases = [
      [undefined, 200, '10', null, '0123456789'],
      ['bytes=2-5', 206, '4', 'bytes 2-5/10', '2345'],
      ['bytes=-3', 206, '3', 'bytes 7-9/10', '789'],
      ['bytes=20-', 416, '21', 'bytes */10', 'Range Not Satisfiable'],
    ];
    for (const [range, status, length, contentRange, body] of cases) {
      const r = await get('cover.png', range);
      assert.deepEqual(
        [r.status, r.length, r.range, r.body.toString()],
        [status, length, contentRange, body],
        String(range),
      );
    }
  });

  it('sends a huge file in slices', async () => {
    const cases = [
      [undefined, 200, String(clipSize), null],
      ['bytes=0-999999999999', 206, String(clipSize), `bytes 0-${clipSize - 1}/${clipSize}`],
    ];
    for (const [range, status, length, contentRange] of cases) {
      const r = await get('clip.mp4', range, 16 << 20);
      assert.deepEqual([r.status, r.type, r.length, r.range], [status, 'video/mp4', length, contentRange]);
      assert.ok(r.body.length >= 16 << 20);
      assert.ok(r.body.subarray(0, 16 << 20).every((b) => b === 0));
    }
    const tail = await get('clip.mp4', 'bytes=-6');
    assert.deepEqual(tail.body, Buffer.from('\0\0TAIL'));
    const peak = peakMemory();
    assert.ok(peak < GiB, `the bridge peaked at ${peak} bytes`);
  });
});
