// A walk over every screen that exists, signed in and with an instance:
// each page of the navigation, the settings, the menus, the panels and the
// new-instance dialog, each saved as a picture, with no policy violation and
// no page error on the way.

import assert from 'node:assert/strict';
import { after, it } from 'node:test';

import { activityButton, closeBrowser, screenshot, stillPage, steve, withRun } from './harness.mjs';

after(closeBrowser);


it('walks every screen without a policy violation', { timeout: 600_000 }, async () => {
  const seed = (home) => {
    home.seed('accounts.json', [steve]);
    home.seed('settings.json', { activeAccount: steve.uuid });
  };
  await withRun('walk', seed, async (run) => {
    const { page } = run;
    await run.app.invoke('create_instance', { req: { name: 'Walkabout', gameVersion: '1.20.1', loader: 'vanilla' } });
    await page.reload();
    await page.locator('.hero-switch').getByText('Walkabout').waitFor();
    await screenshot(page, 'screen-home');

    // Each page once what it shows first has come.
    const nav = page.getByRole('navigation', { name: 'Main' });
    for (const [name, shown] of [
      ['Library', page.locator('.instance-card-name', { hasText: 'Walkabout' })],
      ['Memories', page.getByText('No memories yet')],
      ['Discover', page.locator('.result-card:not(.result-card--placeholder)').first()],
      ['Servers', page.locator('.servers-hero-name')],
      ['Skins', page.getByText('No saved skins')],
      ['Performance', page.locator('.hw-card .hw-value').first()],
    ]) {
      await nav.getByRole('button', { name, exact: true }).click();
      await shown.waitFor({ timeout: 60_000 });
      await screenshot(page, `screen-${name.toLowerCase()}`);
    }
    await page.getByRole('button', { name: 'Settings', exact: true }).first().click();
    await page.locator('.settings-panel h2').first().waitFor();
    await screenshot(page, 'screen-settings');

    await nav.getByRole('button', { name: 'Home', exact: true }).click();
    await page.locator('.hero-switch').waitFor();
    for (const [button, picture] of [
      [activityButton(page), 'screen-activity'],
      [page.getByRole('button', { name: `Account: ${steve.name}` }), 'screen-account-menu'],
      [page.locator('.hero-switch'), 'screen-instance-switcher'],
    ]) {
      await button.click();
      await screenshot(page, picture);
      await page.keyboard.press('Escape');
      await stillPage(page);
    }

    await page.locator('.hero-switch').click();
    await page.getByRole('button', { name: 'New instance' }).click();
    await page.getByRole('dialog').filter({ hasText: 'New instance' }).waitFor();
    await screenshot(page, 'screen-new-instance');
    await page.keyboard.press('Escape');
    await page.getByRole('dialog').waitFor({ state: 'detached' });

    // The Library and the instance page: the card, every tab, the menus and
    // the export dialog (their own tests save the named pictures).
    await nav.getByRole('button', { name: 'Library', exact: true }).click();
    await page.getByRole('button', { name: 'Open Walkabout' }).click();
    // Each tab until what it reads has come.
    for (const tab of ['Mods', 'Resource packs', 'Shaders', 'Worlds', 'Logs', 'Settings']) {
      await page.getByRole('tab', { name: tab }).click();
      await page.getByRole('tab', { name: tab, selected: true }).waitFor();
      await page.locator('.page .skeleton').first().waitFor({ state: 'detached' });
      await stillPage(page);
    }
    await screenshot(page, 'screen-instance');
    await page.getByRole('button', { name: 'More actions' }).click();
    await page.getByRole('menuitem', { name: 'Export as modpack' }).click();
    await page.getByRole('dialog').filter({ hasText: 'Export as Modrinth modpack' }).waitFor();
    await stillPage(page);
    await page.keyboard.press('Escape');
    await page.getByRole('dialog').waitFor({ state: 'detached' });

    // The dialogs of Discover, Servers and Performance's plan.
    await nav.getByRole('button', { name: 'Discover', exact: true }).click();
    await page.locator('.result-card:not(.result-card--placeholder)').first().click();
    await page.locator('.project-body .markdown').waitFor({ state: 'attached' });
    await screenshot(page, 'screen-discover-project');
    await page.keyboard.press('Escape');
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    await nav.getByRole('button', { name: 'Servers', exact: true }).click();
    await page.getByRole('button', { name: 'Add server' }).click();
    await page.getByRole('dialog').filter({ hasText: 'Add a server' }).waitFor();
    await screenshot(page, 'screen-servers-add');
    await page.keyboard.press('Escape');
    await page.getByRole('dialog').waitFor({ state: 'detached' });

    await run.assertClean(assert);
  });
});
