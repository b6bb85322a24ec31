// Self-update in the browser, against the loopback update server: the
// schedule under a fake clock, then in a page of its own a running game
// holding the install back, a download without a length whose signature
// fails, and the install that swaps the bridge's own copy for the new
// program and starts it.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { after, it } from 'node:test';

import { closeBrowser, openApp, recordStates, screenshot, stillPage, until, withRun } from './harness.mjs';

after(closeBrowser);

const sha256 = (file) => createHash('sha256').update(readFileSync(file)).digest('hex');

const updateDialog = (page) => page.getByRole('dialog').filter({ hasText: 'is ready' });

it('checks on its schedule, refuses a bad signature and installs the update', { timeout: 240_000 }, async () => {
  await withRun(
    'updater',
    null,
    async (run) => {
      const checks = async () => (await run.bridge.calls()).filter((c) => c === 'shell:updater_check').length;
      {
        const { page } = run;
        const pill = page.locator('.update-pill');
        const dialog = updateDialog(page);
        const stores = () =>
          page.evaluate(() => ({
            status: window.__quarnTest.stores.UpdaterStore.getState().status,
            open: window.__quarnTest.stores.DialogStore.getState().update,
          }));
        // The first check comes 4 s after the frame shows and opens the
        // dialog by itself; "Later" keeps the pill.
        await pill.getByText('Update to 0.2.0').waitFor({ timeout: 60_000 });
        await dialog.waitFor();
        assert.equal(await checks(), 1);
        await dialog.getByText('You have 0.1.9.', { exact: false }).waitFor();
        await dialog.getByText('A new settings page').waitFor();
        await screenshot(page, 'update-dialog');
        await dialog.getByRole('button', { name: 'Later' }).click();
        await dialog.waitFor({ state: 'detached' });
        await pill.waitFor();
        // With the pill the bar still fits the 1320 px window: the labels
        // give way and the window's three buttons stay inside.
        const bar = () =>
          page.evaluate(() => ({
            width: window.innerWidth,
            scroll: document.querySelector('.topbar').scrollWidth,
            client: document.querySelector('.topbar').clientWidth,
            buttons: [...document.querySelectorAll('.win-btn')].map((b) => {
              const r = b.getBoundingClientRect();
              return [Math.round(r.left), Math.round(r.right)];
            }),
          }));
        // Measured once the pill has come to rest.
        await stillPage(page);
        const fits = await bar();
        assert.equal(fits.width, 1320);
        assert.equal(fits.buttons.length, 3);
        assert.ok(fits.buttons.every(([left, right]) => left >= 0 && right <= fits.width), JSON.stringify(fits));
        assert.ok(fits.scroll <= fits.client, JSON.stringify(fits));

        // Six hours on: a second check, and the dialog stays shut.
        await page.clock.fastForward('06:00:00');
        await until(async () => (await checks()) === 2, 'the second check');
        await until(async () => (await stores()).status === 'available', 'its answer');
        assert.deepEqual(await stores(), { status: 'available', open: false });
        await run.assertClean(assert);
        await run.app.close();
      }

      // A page without the fake clock, whose own first check opens the
      // dialog again.
      const app = await openApp(run.bridge);
      try {
        const { page } = app;
        const pill = page.locator('.update-pill');
        const dialog = updateDialog(page);
        const install = dialog.getByRole('button', { name: /Update & restart|Downloading…|Restarting…/ });
        await dialog.waitFor({ timeout: 60_000 });

        // A running game holds the install back until it ends.
        const running = { instanceId: 'someone', pid: 1, startedAt: Date.now() };
        await page.evaluate((r) => window.__quarnTest.stores.InstancesStore.getState().setRunning([r]), running);
        await dialog.getByText('Close Minecraft first. Updating restarts Quarn.').waitFor();
        assert.equal(await install.isDisabled(), true);
        await page.evaluate(() => window.__quarnTest.stores.InstancesStore.getState().setRunning([]));
        await until(async () => !(await install.isDisabled()), 'the button to come back');

        // A download without a length: the share is unknown. Its bytes were
        // changed on the way, so the signature stops it.
        run.services.updateServing({ tampered: true, declareLength: false, hold: true });
        await install.click();
        await pill.getByText('Updating 0%').waitFor();
        await dialog.getByText('Downloading and checking the signature…').waitFor();
        assert.equal(await dialog.locator('.progress--indeterminate').count(), 1);
        await screenshot(page, 'update-progress');
        run.services.updateServing({ tampered: true, declareLength: false, hold: false });
        await dialog
          .getByText("The update didn't go through: The update's signature doesn't match Quarn's signing key.")
          .waitFor();
        await pill.waitFor({ state: 'detached' });
        assert.equal(sha256(run.bridge.program), sha256(process.env.QUARN_UI_BRIDGE));
        await screenshot(page, 'update-error');

        // Again, whole this time: the copy becomes the new program, which
        // starts with the bridge's arguments.
        const buttonTexts = await recordStates(page, 'update', '[role="dialog"] .btn--primary', 'textContent');
        assert.deepEqual(await app.violations(), []);
        assert.deepEqual(app.errors, []);
        run.services.updateServing({ tampered: false, declareLength: true, hold: false });
        await install.click();
        const record = `${run.bridge.program}.args`;
        await until(() => existsSync(record), 'the new program to start', 120_000);
        assert.deepEqual(readFileSync(record, 'utf8').trim().split('\n'), run.bridge.args);
        assert.equal(sha256(run.bridge.program), sha256(run.services.updates.program));
        // The new program may start before the page has the install's last
        // event: the dialog says it restarts once that event has come.
        await until(
          async () => (await buttonTexts()).includes('Restarting…'),
          'the dialog to say Quarn restarts',
        );
      } finally {
        await app.close();
      }
    },
    { updates: true, clock: true },
  );
});
