// The instance page's content, worlds and logs tabs against the real router
// and the loopback Modrinth: updates planned in one dialog, a dropped jar
// beside a text file, a toggle of a file removed behind the page, remove and
// restore through the trash, three quick pack changes in one save, the
// shader notices by loader, quick play into a world, live and file logs,
// and names with markup shown as text.

import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, it } from 'node:test';

import { closeBrowser, dropFiles, instanceOf, recordCommands, screenshot, toast, withRun } from './harness.mjs';

after(closeBrowser);

const MARKUP = '<img src=x onerror=alert(1)>';

function put(dir, name, bytes) {
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, name), bytes);
  return join(dir, name);
}

async function make(run, req) {
  const made = await run.app.invoke('create_instance', { req });
  return instanceOf(run, made.id);
}

async function openInstance(run, id, tab) {
  await run.page.evaluate(
    ([i, t]) => window.__quarnTest.stores.NavigationStore.getState().navigate('instance', { id: i, tab: t }),
    [id, tab],
  );
}

it('manages content, worlds and logs', { timeout: 300_000 }, async () => {
  await withRun('instance-content', null, async (run) => {
    const { page } = run;
    await page.getByRole('navigation', { name: 'Main' }).waitFor();
    const modded = await make(run, { name: 'Content', gameVersion: '1.21.1', loader: 'fabric', loaderVersion: '0.16.0' });
    const forged = await make(run, { name: 'Forged', gameVersion: '1.20.1', loader: 'forge', loaderVersion: '47.2.0' });
    const marked = await make(run, { name: MARKUP, gameVersion: '1.20.1', loader: 'vanilla' });
    // Two mods Modrinth knows in older versions, one file of our own.
    const mods = join(modded.resolvedGameDir, 'mods');
    for (const f of ['glow-1.4.2.jar', 'loom-api-0.92.0.jar']) put(mods, f, `bytes of ${f}`);
    put(mods, 'gone.jar', 'a local mod');
    for (const f of ['alpha.zip', 'beta.zip', 'gamma.zip']) put(join(modded.resolvedGameDir, 'resourcepacks'), f, 'not really a zip');
    put(join(modded.resolvedGameDir, 'shaderpacks'), 'lumen.zip', 'not really a zip');
    put(join(marked.resolvedGameDir, 'saves', MARKUP), 'level.dat', 'level');
    const log = Array.from({ length: 10_000 }, (_, i) => `[12:00:00] [main/INFO]: line ${i + 1}`).join('\n');
    put(join(marked.resolvedGameDir, 'logs'), 'latest.log', log + '\n');
    await page.evaluate(() => window.__quarnTest.stores.InstancesStore.getState().refresh());
    const sent = await recordCommands(page);

    // Mods: two updates, planned together.
    await openInstance(run, modded.id, 'mods');
    const rows = page.locator('.content-row');
    await rows.filter({ hasText: 'gone' }).waitFor();
    assert.equal(await rows.count(), 3);
    await page.getByRole('button', { name: 'Check for updates' }).click();
    await page.getByRole('button', { name: 'Update all (2)' }).click();
    const planDialog = page.getByRole('dialog').filter({ hasText: 'Update 2 mods' });
    await planDialog.waitFor();
    await screenshot(page, 'instance-mods-updates');
    await page.keyboard.press('Escape');
    await planDialog.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Check for updates' }).waitFor();

    // A dropped jar beside a text file: only the jar is added.
    const jar = put(join(run.home.home, 'drop'), 'extra-mod.jar', 'another local mod');
    const txt = put(join(run.home.home, 'drop'), 'notes.txt', 'not a mod');
    await dropFiles(run, [jar, txt]);
    await toast(page, 'Added 1 mod').waitFor();
    await rows.filter({ hasText: 'extra-mod' }).waitFor();
    assert.deepEqual((await sent.of('import_content_files')).at(-1).paths, [jar]);
    // Glow came from Modrinth with its project's icon; a local file has none
    // and shows its title's letter.
    await rows
      .filter({ hasText: 'Glow' })
      .locator('img.content-icon[src^="https://cdn.modrinth.com/"]')
      .waitFor();
    await rows.filter({ hasText: 'extra-mod' }).locator('.content-icon--empty').waitFor();
    await screenshot(page, 'instance-mods');

    // A toggle of a file removed behind the page flips back.
    rmSync(join(mods, 'gone.jar'));
    const gone = rows.filter({ hasText: 'gone' }).getByRole('switch');
    await gone.click();
    await toast(page, "Couldn't change the mod").waitFor();
    await rows.filter({ hasText: 'gone' }).locator('[role="switch"][aria-checked="true"]').waitFor();

    // Remove, then restore through the trash.
    await rows.filter({ hasText: 'extra-mod' }).getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: 'Remove' }).click();
    await toast(page, /^Removed /).waitFor();
    await rows.filter({ hasText: 'extra-mod' }).waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Recently removed' }).click();
    const trash = page.getByRole('dialog').filter({ hasText: 'Recently removed' });
    await trash.getByRole('button', { name: 'Restore' }).waitFor();
    await screenshot(page, 'instance-trash');
    await trash.getByRole('button', { name: 'Restore' }).click();
    await trash.getByText('Nothing here.').waitFor();
    await trash.getByRole('button', { name: 'Done' }).click();
    await rows.filter({ hasText: 'extra-mod' }).waitFor();

    // Resource packs: three quick changes, one save.
    await page.getByRole('tab', { name: 'Resource packs' }).click();
    await page.getByText('Available · 3').waitFor();
    const before = (await sent.of('set_resource_packs')).length;
    // As quick as a player's clicks: Playwright's own wait for a still
    // element would outlast the pause. The clicks and the wait after them
    // run on the page's own timers, so every save the clicks started has
    // gone out by its end, however busy the machine.
    await page.evaluate(async () => {
      for (const name of ['alpha', 'beta', 'gamma']) {
        const row = [...document.querySelectorAll('.content-row')].find((r) => r.textContent.includes(name));
        row.querySelector('[role="switch"][aria-label="Enable"]').click();
        await new Promise((r) => setTimeout(r, 120));
      }
      await new Promise((r) => setTimeout(r, 1000));
    });
    await page.getByText('Enabled · 3').waitFor();
    const saves = (await sent.of('set_resource_packs')).slice(before);
    assert.equal(saves.length, 1);
    assert.deepEqual(saves[0].enabled, ['gamma.zip', 'beta.zip', 'alpha.zip']);
    await screenshot(page, 'instance-resourcepacks');

    // Shaders: Iris offered on Fabric, not on Forge.
    await page.getByRole('tab', { name: 'Shaders' }).click();
    await page.getByRole('button', { name: 'Review & install Iris' }).waitFor();
    await page.getByRole('radio', { name: /Off/ }).waitFor();
    await screenshot(page, 'instance-shaders');
    await openInstance(run, forged.id, 'shaders');
    await page
      .getByText("Iris isn't available for Forge. Shader packs work best on Fabric or NeoForge with Iris.")
      .waitFor();
    assert.equal(await page.getByRole('button', { name: 'Review & install Iris' }).count(), 0);

    // Worlds: the markup stays text, and quick play passes the folder on 1.20.1.
    await openInstance(run, marked.id, 'worlds');
    await page.locator('.world-card').waitFor();
    assert.equal(await page.locator('.instance-head h1').textContent(), MARKUP);
    assert.equal(await page.locator('.world-card-name').textContent(), MARKUP);
    assert.equal(await page.locator('.instance-head img, .world-card-text img').count(), 0);
    await screenshot(page, 'instance-worlds');
    await page.locator('.world-card').getByRole('button', { name: 'Play' }).click();
    const [launch] = await sent.waitFor('launch_instance');
    assert.equal(launch.args.options.world, MARKUP);

    // Logs: live lines follow until the view is scrolled up.
    const line = (i) => ({ level: i % 50 === 0 ? 'WARN' : 'INFO', thread: 'Render thread', text: `live ${i}`, time: '12:00:00' });
    const emit = (from, n) =>
      run.app.invoke('test_emit', {
        event: 'game://log',
        payloads: [{ instanceId: marked.id, lines: Array.from({ length: n }, (_, i) => line(from + i)) }],
      });
    await emit(0, 300);
    await page.getByRole('tab', { name: 'Logs' }).click();
    const view = page.locator('.log-view');
    await view.locator('.log-line').filter({ hasText: 'live 299' }).waitFor();
    await page.waitForFunction(() => {
      const el = document.querySelector('.log-view');
      return el.scrollHeight - el.scrollTop - el.clientHeight < 2;
    });
    await page.getByRole('button', { name: 'Following new lines' }).waitFor();
    await screenshot(page, 'instance-logs-live');
    await view.evaluate((el) => (el.scrollTop -= 100));
    await page.getByRole('button', { name: 'Follow new lines' }).waitFor();
    const top = await view.evaluate((el) => el.scrollTop);
    await emit(300, 50);
    await view.locator('.log-line').filter({ hasText: 'live 349' }).waitFor({ state: 'attached' });
    assert.equal(await view.evaluate((el) => el.scrollTop), top);
    await page.getByRole('button', { name: 'Clear' }).click();
    await page.getByText('Starts when you play').waitFor();

    // A 10,000-line file shows its last 6000; Copy takes only what the search
    // keeps (line 999 is not among the last 6000).
    await page.locator('.logs-file').filter({ hasText: 'latest.log' }).click();
    await view.locator('.log-line').filter({ hasText: 'line 10000' }).waitFor({ state: 'attached' });
    assert.equal(await view.locator('.log-line').count(), 6000);
    assert.match(await view.locator('.log-line').first().textContent(), /line 4001$/);
    await screenshot(page, 'instance-logs-file');
    await run.app.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: run.bridge.origin });
    await page.getByPlaceholder('Search log').fill('line 999');
    await page.getByRole('button', { name: 'Copy' }).click();
    await toast(page, 'Log copied').waitFor();
    const copied = (await page.evaluate(() => navigator.clipboard.readText())).split('\n');
    assert.deepEqual(copied, ['line 9990', 'line 9991', 'line 9992', 'line 9993', 'line 9994', 'line 9995', 'line 9996', 'line 9997', 'line 9998', 'line 9999'].map((t) => `[12:00:00] [main/INFO]: ${t}`));

    assert.deepEqual(await run.app.violations(), []);
    assert.deepEqual(run.app.errors, []);
  });
});
