// The instance page against the real router: the settings' autosave (one
// update 400 ms after the last key), a name typed just before "Apply &
// install" kept beside the new loader, "Not available" for a loader without
// versions, "Browse…" on a real Java, the export of a .mrpack, and "Instance
// not found" after a delete.

import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, it } from 'node:test';

import { closeBrowser, instanceOf, pageTimers, recordCommands, screenshot, toast, until, withRun } from './harness.mjs';

after(closeBrowser);

// After the boot, which ends on the start page.
async function openInstance(run, id, tab) {
  await run.page.getByRole('navigation', { name: 'Main' }).waitFor();
  await run.page.evaluate(
    ([i, t]) => window.__quarnTest.stores.NavigationStore.getState().navigate('instance', t ? { id: i, tab: t } : { id: i }),
    [id, tab],
  );
}

it('edits, re-versions, exports and deletes an instance', { timeout: 240_000 }, async () => {
  await withRun('instance', null, async (run) => {
    const { page } = run;
    const made = await run.app.invoke('create_instance', { req: { name: 'Plain', gameVersion: '1.20.1', loader: 'vanilla' } });
    await page.evaluate(() => window.__quarnTest.stores.InstancesStore.getState().refresh());
    const sent = await recordCommands(page);

    // A vanilla instance opens on Worlds; the Settings tab by parameter.
    await openInstance(run, made.id);
    await page.getByRole('tab', { name: 'Worlds', selected: true }).waitFor();
    await page.getByRole('tab', { name: 'Settings' }).click();
    const name = page.getByRole('textbox', { name: 'Name' });
    await name.waitFor();

    // Quick typing sends one update, 400 ms after the last key, with every
    // key. The keys are typed by the page's own timers, 40 ms apart, so a
    // busy machine cannot stretch the pauses between them; the wait after
    // them runs on the same timers, so every save they started has gone out
    // by its end.
    const typed = await page.evaluate(async () => {
      const input = document.querySelector('input[aria-label="Name"]');
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
      let last = 0;
      for (let n = 1; n <= 'Typed fast'.length; n++) {
        if (n > 1) await new Promise((r) => setTimeout(r, 40));
        setValue.call(input, 'Typed fast'.slice(0, n));
        // The key's moment is before its handling: the handler starts the
        // save's timer, then the page renders within the same dispatch,
        // which on a busy machine takes a while.
        last = Date.now();
        input.dispatchEvent(new Event('input', { bubbles: true }));
      }
      await new Promise((r) => setTimeout(r, 1000));
      return last;
    });
    const [update] = await sent.waitFor('update_instance', { answered: true });
    assert.ok(update.at - typed >= 350, `sent ${update.at - typed} ms after`);
    assert.equal((await sent.of('update_instance')).length, 1);
    assert.equal(update.args.instance.name, 'Typed fast');
    assert.equal((await instanceOf(run, made.id)).name, 'Typed fast');
    await page.locator('.instance-head h1').filter({ hasText: 'Typed fast' }).waitFor();
    await screenshot(page, 'instance-settings');

    // A loader without versions: "Not available", and no apply.
    await page.getByRole('button', { name: 'NeoForge', exact: true }).click();
    await page.getByRole('button', { name: 'Minecraft version' }).click();
    await page.getByRole('option', { name: /^1\.7\.10\b/ }).click();
    await page.getByRole('button', { name: 'NeoForge version' }).getByText('Not available').waitFor();
    assert.ok(await page.getByRole('button', { name: 'Apply & install' }).isDisabled());
    await page.getByRole('button', { name: 'Revert' }).click();

    // A name typed just before "Apply & install" survives beside the new loader.
    await page.getByRole('button', { name: 'Fabric', exact: true }).click();
    await page.getByRole('button', { name: 'Fabric version' }).getByText('0.14.22').waitFor();
    await name.fill('Renamed at the last moment');
    await page.getByRole('button', { name: 'Apply & install' }).click();
    await toast(page, 'Version changed').waitFor();
    // Whether Apply took the name or its own save came first, that save has
    // gone out by the end of a wait on the page's timers longer than its
    // pause; the record is read once every save has its answer.
    await pageTimers(page, 1000);
    await sent.waitFor('update_instance', { count: (await sent.of('update_instance')).length, answered: true });
    const record = await instanceOf(run, made.id);
    assert.equal(record.name, 'Renamed at the last moment');
    assert.equal(record.loader, 'fabric');
    assert.equal(record.loaderVersion, '0.14.22');
    assert.ok((await sent.of('install_instance_cmd')).some((args) => args.verify === false));
    await screenshot(page, 'instance-version-changed');

    // "Browse…" on the Java the services report.
    await run.bridge.answerDialogs([run.services.java]);
    await page.getByRole('button', { name: 'Browse…' }).click();
    await toast(page, /^Found Java \d+/).waitFor();
    const java = (await run.app.invoke('inspect_java', { path: run.services.java })).path;
    // The choice is saved after the autosave's pause.
    await page.waitForFunction(
      (path) => window.__sent.some((c) => c.cmd === 'update_instance' && c.args.instance.javaPath === path && c.answered !== null),
      java,
    );
    assert.equal((await instanceOf(run, made.id)).javaPath, java);

    // Export writes the chosen .mrpack.
    await page.getByRole('button', { name: 'More actions' }).click();
    await page.getByRole('menuitem', { name: 'Export as modpack' }).click();
    const exportDialog = page.getByRole('dialog').filter({ hasText: 'Export as Modrinth modpack' });
    await exportDialog.getByRole('switch', { name: 'Game options' }).click();
    await screenshot(page, 'instance-export');
    const out = join(run.home.home, 'Renamed.mrpack');
    await run.bridge.answerDialogs([out]);
    await exportDialog.getByRole('button', { name: 'Export' }).click();
    await exportDialog.waitFor({ state: 'detached' });
    const { options } = (await sent.of('export_modpack'))[0];
    assert.deepEqual(options.include, ['mods', 'config', 'resourcepacks', 'shaderpacks', 'options.txt']);
    assert.equal(options.outPath, out);
    await until(() => existsSync(out), 'the exported file');

    // Delete, then the page of the deleted id.
    await page.getByRole('button', { name: 'More actions' }).click();
    await page.getByRole('menuitem', { name: 'Delete' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Delete forever' }).click();
    await page.getByRole('heading', { name: 'Library' }).waitFor();
    await openInstance(run, made.id);
    await page.getByText('Instance not found').waitFor();
    await screenshot(page, 'instance-not-found');
    await page.getByRole('button', { name: 'Back to Library' }).click();
    await page.getByRole('heading', { name: 'Library' }).waitFor();

    await run.assertClean(assert);
  });
});
