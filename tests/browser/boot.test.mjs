// The app boots in the browser through the bridge: the home screen with and
// without a signed-in player, under the policy, with nobody else let in.

import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';

import { closeBrowser, screenshot, steve, withRun } from './harness.mjs';

after(closeBrowser);

describe('boot', { timeout: 120_000 }, () => {
  it('reaches the home screen without an account, with no policy violation', async () => {
    await withRun('boot', null, async (run) => {
      const { page } = run;
      await page.getByRole('navigation', { name: 'Main' }).waitFor();
      await page.getByText("Let's get you playing.").waitFor();
      await page.getByRole('button', { name: 'Sign in' }).waitFor();
      await screenshot(page, 'home-welcome');
      await run.assertClean(assert);
    });
  });

  it('paints the boot card from the page itself before its scripts run', async () => {
    await withRun('boot-static', null, async (run) => {
      const { page } = run;
      // The entry script never arrives: what shows is the page's own.
      await run.app.context.route(/\/assets\/index-[^/]*\.js(\?.*)?$/, () => {});
      await page.reload({ waitUntil: 'commit' });
      const card = page.locator('[data-static-boot] .boot-card');
      await card.waitFor();
      // The card is in the page before its sheet has come.
      await page.waitForFunction(() => [...document.querySelectorAll('link[rel="stylesheet"]')].every((l) => l.sheet));
      const box = await page.evaluate(() => {
        const r = document.querySelector('.boot-card').getBoundingClientRect();
        const font = getComputedStyle(document.querySelector('.boot-title'));
        return { x: r.x, y: r.y, width: r.width, height: r.height, size: font.fontSize, weight: font.fontWeight };
      });
      assert.equal(box.width, 380);
      assert.ok(Math.abs(box.x + box.width / 2 - 660) <= 1 && Math.abs(box.y + box.height / 2 - 410) <= 1, JSON.stringify(box));
      assert.deepEqual([box.size, box.weight], ['28px', '720']);
      assert.deepEqual(await card.locator('.boot-stage-label').allTextContents(), [
        'Loading your settings',
        'Checking your account',
        'Verifying installations',
        'Syncing the Minecraft version list',
      ]);
      assert.equal(await card.locator('li').first().evaluate((li) => getComputedStyle(li).opacity), '0.45');
      assert.deepEqual(await run.app.violations(), []);

      // With its scripts, the boot screen takes the copy's place.
      await run.app.context.unroute(/\/assets\/index-[^/]*\.js(\?.*)?$/);
      await page.reload();
      await page.getByRole('navigation', { name: 'Main' }).waitFor();
      assert.equal(await page.locator('[data-static-boot]').count(), 0);
    });
  });

  it('shows the signed-in player', async () => {
    const seed = (home) => {
      home.seed('accounts.json', [steve]);
      home.seed('settings.json', { activeAccount: steve.uuid });
    };
    await withRun('boot-signed-in', seed, async (run) => {
      const { page } = run;
      await page.getByRole('button', { name: `Account: ${steve.name}` }).waitFor();
      await screenshot(page, 'home-signed-in');
      await run.assertClean(assert);
    });
  });

  it('carries calls both ways and events in the order sent', async () => {
    await withRun('boot-bridge', null, async (run) => {
      const got = await run.page.evaluate(async () => {
        const q = window.__quarnTest;
        const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ err: e }));
        const seen = [];
        let all;
        const allSeen = new Promise((r) => (all = r));
        const stop = await q.listen('test://tick', (e) => seen.push(e.payload.i) === 50 && all());
        await q.invoke('test_emit', { event: 'test://tick', payloads: Array.from({ length: 50 }, (_, i) => ({ i })) });
        // Past the backstop the check shows what did come.
        await Promise.race([allSeen, new Promise((r) => setTimeout(r, 60_000))]);
        stop();
        return {
          seen,
          echo: await settle(q.invoke('test_async_echo', { value: { list: [1, 'two', null] } })),
          unknown: await settle(q.invoke('no_such_command')),
          window: await settle(q.appWindow.isMaximized()),
        };
      });
      assert.deepEqual(got.seen, Array.from({ length: 50 }, (_, i) => i));
      assert.deepEqual(got.echo, { ok: { list: [1, 'two', null] } });
      assert.deepEqual(got.unknown, { err: 'Command no_such_command not found' });
      assert.deepEqual(got.window, { ok: false });
    });
  });

  it("shows local files only from inside the program's folders", async () => {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="7" height="5"/>';
    await withRun('boot-files', null, async (run) => {
      const media = join(run.home.data, 'media');
      mkdirSync(media, { recursive: true });
      writeFileSync(join(media, 'pic one.svg'), svg);
      writeFileSync(join(run.home.home, 'outside.svg'), svg);
      symlinkSync(join(run.home.home, 'outside.svg'), join(media, 'escape.svg'));
      const widths = await run.page.evaluate(
        (paths) =>
          Promise.all(
            paths.map(
              (path) =>
                new Promise((resolve) => {
                  const img = new Image();
                  img.onload = () => resolve(img.naturalWidth);
                  img.onerror = () => resolve('refused');
                  img.src = window.__quarnTest.assetProtocolUrl(path);
                }),
            ),
          ),
        [join(media, 'pic one.svg'), join(run.home.home, 'outside.svg'), join(media, 'escape.svg')],
      );
      assert.deepEqual(widths, [7, 'refused', 'refused']);
      await run.assertClean(assert);
    });
  });

  it('answers no one without the token', async () => {
    await withRun('boot', null, async (run) => {
      const call = { method: 'POST', body: JSON.stringify({ cmd: 'get_settings', args: {} }) };
      for (const [path, init] of [['/', {}], ['/ipc', call], ['/events', {}], ['/?token=wrong', {}]]) {
        const r = await fetch(run.bridge.origin + path, { ...init, redirect: 'manual' });
        assert.equal(r.status, 403, path);
      }
      // Another name for this address is refused too, even with the cookie.
      const cookie = (await run.app.page.context().cookies()).find((c) => c.name === 'quarn_bridge');
      assert.ok(cookie);
      const port = new URL(run.bridge.origin).port;
      const renamed = await fetch(`http://localhost:${port}/ipc`, {
        ...call,
        headers: { Cookie: `quarn_bridge=${cookie.value}` },
      });
      assert.equal(renamed.status, 403);
      assert.equal(run.bridge.log().includes(cookie.value), false);
    });
  });
});
