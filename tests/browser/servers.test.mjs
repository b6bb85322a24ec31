// The Servers page against loopback game servers in place of the featured
// table: live cards and the hero, a refusing server's second attempt, the
// hidden fold, adding with a preview, the minute-long cache, and joining a
// server through a launch of the fake game.

import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, it } from 'node:test';

import { closeBrowser, goTo, nextFrames, pageTimers, recordCommands, screenshot, signIn, toast, until, withRun } from './harness.mjs';

after(closeBrowser);

const card = (page, name) => page.locator('.server-card', { has: page.locator('.server-name', { hasText: name }) });

it('pings, folds, adds, caches and joins', { timeout: 240_000 }, async () => {
  const seed = (home) =>
    home.seed('servers.json', {
      custom: [{ id: 'old', name: 'Old Spot', address: 'old.example.invalid', addedAt: 1_700_000_000_000 }],
      hidden: ['old'],
    });
  await withRun('servers', seed, async (run) => {
    const { page } = run;
    const { servers } = run.services;
    const opened = Date.now();
    await goTo(page, 'Servers');

    // The busiest server becomes the hero once every featured row answered.
    const hero = page.locator('.servers-hero');
    await hero.locator('.servers-hero-name', { hasText: 'Busy Network' }).waitFor();
    await hero.locator('.servers-hero-count', { hasText: /512/ }).waitFor();
    await card(page, 'Alpha Craft').locator('.players-pill', { hasText: '3' }).waitFor();
    // A refusing server is tried twice, 1.2 s apart, before it shows offline.
    const down = card(page, 'Down Server');
    await down.getByText('Offline').waitFor();
    assert.ok(Date.now() - opened >= 1100, `offline after ${Date.now() - opened} ms`);
    assert.notEqual((await down.locator('.server-error').innerText()).trim(), '');
    assert.equal(await page.locator('.server-card--offline').count(), 1);
    await screenshot(page, 'servers');

    // Play without an instance.
    await card(page, 'Alpha Craft').getByRole('button', { name: 'Play' }).click();
    await toast(page, 'Create an instance first').waitFor();

    // The hidden fold.
    await page.getByRole('button', { name: 'Show 1 hidden server' }).click();
    await page.locator('.hidden-row', { hasText: 'Old Spot' }).waitFor();
    await screenshot(page, 'servers-hidden');

    // Adding with a preview; an empty name stores the address.
    await page.getByRole('button', { name: 'Add server' }).click();
    const dialog = page.getByRole('dialog').filter({ hasText: 'Add a server' });
    await dialog.getByLabel('Address').fill(servers.busy);
    await dialog.locator('.server-preview').getByText(/512 online · Paper 1\.20\.1 · \d+ ms/).waitFor();
    await screenshot(page, 'servers-dialog-preview');
    await dialog.getByRole('button', { name: 'Add server' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.locator('.servers-section', { hasText: 'Your servers' }).waitFor();
    const rows = await run.app.invoke('list_servers');
    assert.equal(rows.find((r) => !r.featured && !r.hidden)?.name, servers.busy);
    await until(async () => (await page.locator('.players-pill').count()) === 2, 'the new card pinged');

    // Within a minute, coming back pings nothing. Every ping so far has its
    // answer (the last one the new card's), so the servers have counted it.
    const before = await run.services.mcConnections();
    const sent = await recordCommands(page);
    await goTo(page, 'Home');
    await goTo(page, 'Servers');
    await hero.waitFor();
    // The page would ping once the list it reads on coming back has landed
    // and drawn, and a ping put off to a timer (a second try comes 1.2 s
    // after the first) would have gone out within a longer wait on the
    // page's own timers.
    await sent.waitFor('list_servers', { answered: true });
    await nextFrames(page);
    await pageTimers(page, 1500);
    assert.deepEqual(await sent.of('ping_server'), []);
    assert.deepEqual(await run.services.mcConnections(), before);

    // Playing with an instance launches the fake game straight into the server.
    await signIn(run);
    const made = await run.app.invoke('create_instance', {
      req: { name: 'Joiner', gameVersion: '1.20.1', loader: 'vanilla' },
    });
    const script = join(run.home.home, 'game-script.txt');
    writeFileSync(script, ['sleep 500', 'exit 0', ''].join('\n'));
    const instance = await run.app.invoke('get_instance', { id: made.id });
    await run.app.invoke('update_instance', {
      instance: { ...instance, javaPath: run.services.java, jvmArgs: `-Dfake.script=${script}` },
    });
    await page.reload();
    await goTo(page, 'Servers');
    // The "Play with" select keeps its chevron at its right edge.
    const playWith = page.locator('.servers-playwith .select-trigger');
    await playWith.getByText('Joiner').waitFor();
    const chevronGap = await playWith.evaluate(
      (t) => t.getBoundingClientRect().right - t.querySelector('.select-chevron').getBoundingClientRect().right,
    );
    assert.ok(chevronGap <= 12, `the chevron is ${chevronGap} px from the edge`);
    await card(page, 'Alpha Craft').getByRole('button', { name: 'Play' }).click();
    await toast(page, 'Joining Alpha Craft').waitFor();
    const capture = join(instance.resolvedGameDir, 'fakegame-capture.json');
    // The fake game writes the file as it goes: wait until it reads whole.
    const captured = () => {
      try {
        return JSON.parse(readFileSync(capture, 'utf8'));
      } catch {
        return null;
      }
    };
    await until(() => existsSync(capture) && captured() !== null, 'the fake game', 120_000);
    const { args } = captured();
    const [host, port] = servers.answering.split(':');
    const joined = args.join(' ');
    assert.ok(
      joined.includes(`--quickPlayMultiplayer ${servers.answering}`) || joined.includes(`--server ${host} --port ${port}`),
      joined,
    );

    await run.assertClean(assert);
  });
});
