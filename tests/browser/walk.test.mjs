// A walk over every screen that exists, signed in and with an instance:
// each page of the navigation and every tab and section of the instance and
// settings pages, the menus, the panels and the dialogs, each saved as a
// picture and checked by axe-core, with no policy violation and no page
// error on the way. The contrast pairs of the design's own that axe
// finds short are known (harness.mjs); every other critical or serious
// finding is a fault.

import assert from 'node:assert/strict';
import { after, it } from 'node:test';

import { accessibilityFaults, activityButton, closeBrowser, screenshot, seedMemories, stillPage, steve, withRun } from './harness.mjs';

after(closeBrowser);

it('walks every screen without a policy violation or an accessibility fault', { timeout: 900_000 }, async () => {
  const seed = (home) => {
    home.seed('accounts.json', [steve]);
    home.seed('settings.json', { activeAccount: steve.uuid });
    seedMemories(home, [
      {
        id: '20250310-120000-aaaaaa', at: Date.now() - 3_600_000, instanceId: 'walkabout', instanceName: 'Walkabout',
        gameVersion: '1.20.1', loader: 'vanilla', world: 'Home', server: null, category: 'nether',
        title: 'We Need to Go Deeper', description: 'Entered the Nether.', advancement: 'We Need to Go Deeper',
        advancementId: null, favorite: false,
        spot: { dimension: 'minecraft:the_nether', biome: 'minecraft:nether_wastes', biomeName: 'Nether Wastes', x: 12, y: 64, z: -30 },
      },
    ]);
  };
  await withRun('walk', seed, async (run) => {
    const { page } = run;
    const faults = [];
    // The screen as it is once still: a picture, when named, and axe's findings.
    const look = async (screen, picture) => {
      if (picture) await screenshot(page, picture);
      else await stillPage(page);
      for (const fault of await accessibilityFaults(page)) faults.push(`${screen}: ${fault}`);
    };
    const closeDialog = async () => {
      await page.keyboard.press('Escape');
      await page.getByRole('dialog').waitFor({ state: 'detached' });
    };

    await run.app.invoke('create_instance', { req: { name: 'Walkabout', gameVersion: '1.20.1', loader: 'vanilla' } });
    await page.reload();
    await page.locator('.hero-switch').getByText('Walkabout').waitFor();
    await look('home', 'screen-home');

    // Each page once what it shows first has come.
    const nav = page.getByRole('navigation', { name: 'Main' });
    for (const [name, shown] of [
      ['Library', page.locator('.instance-card-name', { hasText: 'Walkabout' })],
      ['Memories', page.locator('.memory-card', { hasText: 'We Need to Go Deeper' })],
      ['Discover', page.locator('.result-card:not(.result-card--placeholder)').first()],
      ['Servers', page.locator('.servers-hero-name')],
      ['Skins', page.getByText('No saved skins')],
      ['Performance', page.locator('.hw-card .hw-value').first()],
    ]) {
      await nav.getByRole('button', { name, exact: true }).click();
      await shown.waitFor({ timeout: 60_000 });
      await look(name.toLowerCase(), `screen-${name.toLowerCase()}`);
    }
    await page.getByRole('button', { name: 'Settings', exact: true }).first().click();
    await page.locator('.settings-panel h2').first().waitFor();
    await screenshot(page, 'screen-settings');
    for (const section of ['Appearance', 'Launcher', 'Game defaults', 'Java', 'Downloads & storage', 'Accounts', 'Notifications', 'About']) {
      await page.locator('.settings-nav').getByRole('button', { name: section }).click();
      await page.locator('.settings-panel h2', { hasText: section }).first().waitFor();
      await look(`settings ${section}`);
    }
    await page.getByRole('button', { name: 'Reset', exact: true }).click();
    await page.getByRole('dialog').filter({ hasText: 'Reset all settings?' }).waitFor();
    await look('reset settings');
    await closeDialog();

    await nav.getByRole('button', { name: 'Home', exact: true }).click();
    await page.locator('.hero-switch').waitFor();
    for (const [button, picture] of [
      [activityButton(page), 'screen-activity'],
      [page.getByRole('button', { name: `Account: ${steve.name}` }), 'screen-account-menu'],
      [page.locator('.hero-switch'), 'screen-instance-switcher'],
    ]) {
      await button.click();
      await look(picture.replace('screen-', ''), picture);
      await page.keyboard.press('Escape');
      await stillPage(page);
    }

    await page.locator('.hero-switch').click();
    await page.getByRole('menuitem', { name: 'New instance' }).click();
    await page.getByRole('dialog').filter({ hasText: 'New instance' }).waitFor();
    await look('new instance', 'screen-new-instance');
    await closeDialog();
    await page.getByRole('button', { name: `Account: ${steve.name}` }).click();
    await page.getByRole('menuitem', { name: 'Add another account' }).click();
    await page.getByRole('dialog').locator('.device-code').waitFor();
    await look('sign in');
    await closeDialog();
    // The app-wide dialogs a game's end and an update open.
    const [walkabout] = await run.app.invoke('list_instances');
    await page.evaluate((instanceId) => {
      const { DialogStore, UpdaterStore } = window.__quarnTest.stores;
      DialogStore.getState().set({
        crash: { instanceId, code: 1, crashed: true, killed: false, crashReport: null, tail: ['Exception in thread "main"'], playedSecs: 12 },
      });
      UpdaterStore.setState({
        status: 'downloading',
        progress: 0.4,
        update: { handle: 1, currentVersion: '0.1.9', version: '0.2.0', date: null, body: '- Faster starts' },
      });
    }, walkabout.id);
    await page.getByRole('dialog').filter({ hasText: 'crashed' }).waitFor();
    await look('crash');
    await closeDialog();
    // The update pill folds the navigation at the default width.
    await look('title bar with the update pill');
    await page.evaluate(() => window.__quarnTest.stores.DialogStore.getState().set({ update: true }));
    await page.getByRole('dialog').filter({ has: page.getByRole('progressbar') }).waitFor();
    await look('update');
    await page.evaluate(() => {
      window.__quarnTest.stores.UpdaterStore.setState({ status: 'idle', progress: null, update: null });
      window.__quarnTest.stores.DialogStore.getState().set({ update: false });
    });
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    // A window under 1260 px folds it too.
    await page.setViewportSize({ width: 1200, height: 800 });
    await look('narrow window');
    await page.setViewportSize({ width: 1320, height: 820 });

    // The Library and the instance page: the card, every tab, the menus and
    // the export dialog (their own tests save the named pictures).
    await nav.getByRole('button', { name: 'Library', exact: true }).click();
    await page.getByRole('button', { name: 'Open Walkabout' }).click();
    // Each tab until what it reads has come.
    for (const tab of ['Mods', 'Resource packs', 'Shaders', 'Worlds', 'Logs', 'Settings']) {
      await page.getByRole('tab', { name: tab }).click();
      await page.getByRole('tab', { name: tab, selected: true }).waitFor();
      await page.locator('.page .skeleton').first().waitFor({ state: 'detached' });
      await look(`instance ${tab}`);
    }
    await screenshot(page, 'screen-instance');
    await page.getByRole('button', { name: 'More actions' }).click();
    await look('more actions');
    await page.getByRole('menuitem', { name: 'Export as modpack' }).click();
    await page.getByRole('dialog').filter({ hasText: 'Export as Modrinth modpack' }).waitFor();
    await look('export');
    await closeDialog();

    // The dialogs of Memories, Discover, Servers and Library.
    await nav.getByRole('button', { name: 'Memories', exact: true }).click();
    await page.locator('.memory-card', { hasText: 'We Need to Go Deeper' }).click();
    await page.locator('.memory-viewer').waitFor();
    await look('memory viewer');
    await closeDialog();
    await nav.getByRole('button', { name: 'Discover', exact: true }).click();
    await page.locator('.result-card:not(.result-card--placeholder) .result-title').first().click();
    await page.locator('.project-body .markdown').waitFor({ state: 'attached' });
    await look('project about', 'screen-discover-project');
    await page.getByRole('dialog').getByRole('tab', { name: 'Versions' }).click();
    await page.locator('.project-body .skeleton').first().waitFor({ state: 'detached' });
    await look('project versions');
    await closeDialog();
    await nav.getByRole('button', { name: 'Servers', exact: true }).click();
    await page.getByRole('button', { name: 'Add server' }).click();
    await page.getByRole('dialog').filter({ hasText: 'Add a server' }).waitFor();
    await look('add server', 'screen-servers-add');
    await closeDialog();
    await nav.getByRole('button', { name: 'Library', exact: true }).click();
    await page.getByRole('button', { name: 'Import' }).click();
    await page.getByRole('menuitem', { name: 'From another launcher' }).click();
    await page.getByRole('dialog').waitFor();
    await look('import from another launcher');
    await closeDialog();

    assert.deepEqual(faults, []);
    await run.assertClean(assert);
  });
});
