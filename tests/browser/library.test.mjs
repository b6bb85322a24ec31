// The Library page against the real router: cards of made instances, a
// filter that matches nothing, duplicate with the default name, back up and
// delete; the import dialog over a home of other launchers' instances
// (groups, a problem row, "Import again"), an import that opens the new
// instance and installs it, a picked empty folder, and a cancelled import.

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, it } from 'node:test';

import { activityButton, closeBrowser, layOutLaunchers, recordCommands, screenshot, toast, withRun } from './harness.mjs';

after(closeBrowser);

const card = (page, name) => page.locator('.instance-card').filter({ has: page.locator('.instance-card-name', { hasText: new RegExp(`^${name}$`) }) });

const launchersHome = (home) => join(home.home, 'launchers');
const env = (home) => ({
  HOME: launchersHome(home),
  XDG_DATA_HOME: join(launchersHome(home), '.local', 'share'),
  XDG_CONFIG_HOME: join(launchersHome(home), '.config'),
  QUARN_TEST_COPY_PAUSE_MS: '4000',
});

it('lists, filters, duplicates, backs up, deletes and imports instances', { timeout: 240_000 }, async () => {
  await withRun(
    'library',
    null,
    async (run) => {
      const { page } = run;
      await layOutLaunchers(run.services, launchersHome(run.home));
      const nav = page.getByRole('navigation', { name: 'Main' });

      // The empty state, then two cards.
      await nav.getByRole('button', { name: 'Library', exact: true }).click();
      await page.getByText('No instances yet').waitFor();
      await screenshot(page, 'library-empty');
      await run.app.invoke('create_instance', { req: { name: 'Survival', gameVersion: '1.20.1', loader: 'vanilla' } });
      await run.app.invoke('create_instance', { req: { name: 'Modded', gameVersion: '1.20.1', loader: 'fabric', loaderVersion: '0.15.11' } });
      await page.evaluate(() => window.__quarnTest.stores.InstancesStore.getState().refresh());
      await card(page, 'Survival').waitFor();
      assert.equal(await page.locator('.instance-card:not(.instance-card--new)').count(), 2);
      assert.match(await card(page, 'Survival').locator('.instance-card-stats').textContent(), /Not installed/);
      assert.match(await card(page, 'Modded').locator('.instance-card-meta').textContent(), /1\.20\.1 · Fabric/);
      await screenshot(page, 'library-grid');

      // A filter that matches nothing leaves the new-instance cell; the head counts all.
      await page.getByPlaceholder('Filter instances').fill('no such thing');
      await page.locator('.instance-card:not(.instance-card--new)').first().waitFor({ state: 'detached' });
      assert.equal(await page.locator('.instance-card--new').count(), 1);
      assert.match(await page.locator('.library-count').textContent(), /^2 instances · /);
      await page.getByPlaceholder('Filter instances').fill('FABRIC');
      await card(page, 'Modded').waitFor();
      assert.equal(await card(page, 'Survival').count(), 0);
      await page.getByPlaceholder('Filter instances').fill('');

      // Duplicate with the name emptied: the default travels.
      await card(page, 'Survival').getByRole('button', { name: 'More' }).click();
      await page.getByRole('menuitem', { name: 'Duplicate' }).click();
      const dialog = page.getByRole('dialog').filter({ hasText: 'Duplicate instance' });
      const name = dialog.getByRole('textbox', { name: 'Name' });
      await name.fill('Other');
      await name.fill('');
      assert.equal(await name.inputValue(), 'Survival (copy)');
      await screenshot(page, 'library-duplicate');
      await dialog.getByRole('button', { name: 'Duplicate' }).click();
      await card(page, 'Survival \\(copy\\)').waitFor();
      assert.ok((await run.bridge.calls()).includes('duplicate_instance'));

      // Back up, then delete the copy.
      await card(page, 'Survival').getByRole('button', { name: 'More' }).click();
      await page.getByRole('menuitem', { name: 'Back up' }).click();
      await toast(page, 'Backup saved').waitFor();
      await card(page, 'Survival \\(copy\\)').getByRole('button', { name: 'More' }).click();
      await page.getByRole('menuitem', { name: 'Delete' }).click();
      const confirm = page.getByRole('dialog').filter({ hasText: 'Delete Survival (copy)?' });
      await confirm.waitFor();
      await screenshot(page, 'library-delete');
      await confirm.getByRole('button', { name: 'Delete forever' }).click();
      await toast(page, 'Survival (copy) was deleted').waitFor();
      await card(page, 'Survival \\(copy\\)').waitFor({ state: 'detached' });

      // The import dialog over the launchers' home.
      const openImport = async () => {
        await page.getByRole('button', { name: 'Import', exact: true }).click();
        await page.getByRole('menuitem', { name: 'From another launcher' }).click();
        const d = page.getByRole('dialog').filter({ hasText: 'Import from another launcher' });
        await d.locator('.import-row').first().waitFor();
        return d;
      };
      let imports = await openImport();
      const groups = await imports.locator('.import-group > .t-label').allTextContents();
      assert.ok(groups.length >= 4, `groups: ${groups}`);
      assert.equal(new Set(groups).size, groups.length);
      const problem = imports.locator('.import-row').filter({ has: page.getByRole('button', { name: 'Import', disabled: true }) }).first();
      assert.ok((await problem.locator('.import-row-line').textContent()).length > 0);
      await screenshot(page, 'library-import');

      // A cancelled import shows nothing (each copied file waits 4 s, so a busy machine still cancels mid-copy).
      const sent = await recordCommands(page);
      await imports.locator('.import-row').filter({ hasText: 'Fabric Pack' }).first().getByRole('button', { name: 'Import', exact: true }).click();
      await imports.waitFor({ state: 'detached' });
      await page.getByRole('button', { name: /^\d+ in progress$/ }).waitFor();
      await activityButton(page).click();
      await page.locator('.popover').getByRole('button', { name: 'Cancel', exact: true }).first().click();
      // The page has handled the cancelled import's answer once it reads the
      // list again: any toast of it would have been put up before that.
      const [{ answered }] = await sent.waitFor('import_external_instance', { answered: true });
      await page.waitForFunction((t) => window.__sent.some((c) => c.cmd === 'list_instances' && c.at >= t), answered);
      const errors = () => window.__quarnTest.stores.ToastStore.getState().toasts.filter((t) => t.kind === 'error');
      assert.deepEqual(await page.evaluate(errors), []);
      assert.equal(await page.locator('.toast').filter({ hasText: "Couldn't import" }).count(), 0);
      await page.keyboard.press('Escape');

      // An import that opens the new instance and installs it.
      imports = await openImport();
      const row = imports.locator('.import-row').filter({ hasText: 'Old World' }).first();
      await row.getByRole('button', { name: 'Import', exact: true }).click();
      await page.locator('.instance-head h1').filter({ hasText: 'Old World' }).waitFor({ timeout: 60_000 });
      const [install] = await sent.waitFor('install_instance_cmd');
      assert.equal(install.args.id, (await run.app.invoke('list_instances')).find((i) => i.name === 'Old World').id);

      // Imported before: "Already imported" and "Import again".
      await nav.getByRole('button', { name: 'Library', exact: true }).click();
      imports = await openImport();
      const again = imports.locator('.import-row').filter({ hasText: 'Old World' }).first();
      await again.getByText('Already imported').waitFor();
      await again.getByRole('button', { name: 'Import again' }).waitFor();
      assert.equal(await imports.locator('.import-row').filter({ hasText: 'Fabric Pack' }).getByText('Already imported').count(), 0);

      // A picked empty folder's message shows in the notice.
      const empty = join(run.home.home, 'empty-folder');
      mkdirSync(empty);
      await run.bridge.answerDialogs([empty]);
      await imports.getByRole('button', { name: 'Choose folder…' }).click();
      await imports.locator('.notice--danger').filter({ hasText: 'No instances from a supported launcher were found there.' }).waitFor();
      assert.equal(await imports.getByText('No instances found').count(), 0);
      await imports.getByRole('button', { name: 'Close', exact: true }).last().click();

      await run.assertClean(assert);
    },
    { env },
  );
});
