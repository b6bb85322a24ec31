// The Settings page against the real router: a walk of its sections (a
// picture of each), every row writing its key (read back with
// get_settings), the app-id check, the disk usage, the confirmations, the
// clip rows following Memories, the panorama choice without a version and
// the reset.

import assert from 'node:assert/strict';
import { after, it } from 'node:test';

import { closeBrowser, screenshot, steve, toast, withRun } from './harness.mjs';

after(closeBrowser);

const SECTIONS = [
  ['appearance', 'Appearance'],
  ['launcher', 'Launcher'],
  ['game', 'Game defaults'],
  ['java', 'Java'],
  ['storage', 'Downloads & storage'],
  ['accounts', 'Accounts'],
  ['notifications', 'Notifications'],
  ['about', 'About'],
];

it('edits every setting through the page', { timeout: 500_000 }, async () => {
  const seed = (home) => {
    home.seed('accounts.json', [steve]);
    // The drifting background keeps a software-drawn page repainting its
    // glass: still, every action is quicker.
    home.seed('settings.json', { activeAccount: steve.uuid, ambientEffects: false });
  };
  await withRun('settings-page', seed, async (run) => {
    const { page } = run;
    const nav = page.getByRole('navigation', { name: 'Settings' });
    const panel = page.locator('.settings-panel');
    const open = async (label) => {
      await nav.getByRole('button', { name: label, exact: true }).click();
      await panel.getByRole('heading', { name: label, exact: true }).waitFor();
    };
    const row = (label) => panel.locator('.field').filter({ has: page.getByText(label, { exact: true }) });
    // What the native side holds once the page's save has gone out.
    const stored = async () => {
      await page.evaluate(() => window.__quarnTest.stores.flushSettingsSave());
      return run.app.invoke('get_settings');
    };
    const pick = async (label, option) => {
      await row(label).locator('.select-trigger').click();
      await page.getByRole('option', { name: option, exact: true }).click();
    };
    const toggle = (label) => row(label).getByRole('switch');
    // A slider moved as the pointer moves it: through the value's own
    // setter, which the page's input handling watches.
    const slide = (label, value) =>
      row(label)
        .getByRole('slider')
        .evaluate((input, v) => {
          Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, v);
          input.dispatchEvent(new Event('input', { bubbles: true }));
        }, String(value));

    // Opened on a section by the navigation; an unknown one shows nothing.
    await page.getByRole('navigation', { name: 'Main' }).waitFor();
    await page.evaluate(() => window.__quarnTest.stores.NavigationStore.getState().navigate('settings', { section: 'accounts' }));
    await panel.getByRole('heading', { name: 'Accounts' }).waitFor();
    assert.equal(await nav.locator('[aria-current="page"]').textContent(), 'Accounts');
    await page.evaluate(() => window.__quarnTest.stores.NavigationStore.getState().navigate('settings', { section: 'nope' }));
    await page.waitForFunction(() => !document.querySelector('.settings-nav [aria-current="page"]'));
    assert.equal(await panel.locator('h2').count(), 0);

    // The walk, with the defaults.
    for (const [id, label] of SECTIONS) {
      await open(label);
      await screenshot(page, `settings-${id}`);
    }

    // Appearance.
    await open('Appearance');
    await row('Theme').getByRole('button', { name: 'Light' }).click();
    await panel.getByRole('button', { name: 'Mint' }).click();
    await slide('Glass intensity', 0.5);
    await slide('Blur', 12);
    await slide('Transparency', 0.4);
    await slide('Background dimming', 0.6);
    await row('Animations').getByRole('button', { name: 'Reduced' }).click();
    await toggle('Ambient effects').click();
    assert.equal((await stored()).ambientEffects, true);
    await toggle('Ambient effects').click();
    await slide('Interface scale', 1.1);
    // No game version installed: no panorama to show.
    const panorama = panel.locator('.bg-option').filter({ hasText: 'Title panorama' });
    await panorama.getByText('Install a version first').waitFor();
    assert.equal(await panorama.isDisabled(), true);
    await panel.locator('.bg-option').filter({ hasText: 'Aurora' }).click();
    let s = await stored();
    assert.deepEqual(
      [s.theme, s.accent, s.glassIntensity, s.blur, s.transparency, s.background, s.motion, s.ambientEffects, s.uiScale],
      ['light', '#5ee5a6', 0.5, 12, 0.4, { kind: 'aurora', value: null, dim: 0.6 }, 'reduced', false, 1.1],
    );
    // The animated art under a light glass costs a software-drawn page
    // seconds a frame: back to the drawn liquid and the dark theme.
    await panel.locator('.bg-option').filter({ hasText: 'Liquid' }).click();
    await row('Theme').getByRole('button', { name: 'Dark' }).click();
    assert.deepEqual([(await stored()).background.kind, (await stored()).theme], ['liquid', 'dark']);

    // Launcher, with the confirmation of the cosmetics data (the service
    // is out of reach here: the dialog stays).
    await open('Launcher');
    await pick('Open on', 'Library');
    await pick('When the game starts', 'Keep Quarn open');
    assert.equal(await toggle('Bring Quarn back when the game closes').isDisabled(), true);
    await toggle('Show Minecraft updates on Home').click();
    await toggle('Quarn badges and capes').click();
    await toggle('Discord status').click();
    assert.equal(await toggle("Show the server you're on").isDisabled(), true);
    await toggle('Every advancement').click();
    await toggle('Clips').click();
    await pick('Clip length', '30 seconds (20 before, 10 after)');
    await pick('Clip quality', '1080p');
    await pick('Space for clips', '10 GB');
    await row('Your Quarn cosmetics data').getByRole('button', { name: 'Delete' }).click();
    const confirm = page.getByRole('dialog').filter({ hasText: 'Delete your Quarn cosmetics data?' });
    await confirm.getByText("Removes Steve's record from Quarn's server", { exact: false }).waitFor();
    await confirm.getByRole('button', { name: 'Delete' }).click();
    await toast(page, "Couldn't delete your data").waitFor();
    assert.equal(await confirm.isVisible(), true);
    await confirm.getByRole('button', { name: 'Cancel' }).click();
    await confirm.waitFor({ state: 'detached' });
    // Memories off: the clip rows go off with it, Clips still on.
    await toggle('Memories').click();
    for (const label of ['Every advancement', 'Clips'])
      assert.equal(await toggle(label).isDisabled(), true, label);
    for (const label of ['Clip length', 'Clip quality', 'Space for clips'])
      assert.equal(await row(label).locator('.select-trigger').isDisabled(), true, label);
    s = await stored();
    assert.deepEqual(
      [
        s.startupPage,
        s.onGameLaunch,
        s.showNews,
        s.cosmetics,
        s.discordPresence,
        s.memories,
        s.memoriesEveryAdvancement,
        s.clips,
        s.clipSeconds,
        s.clipQuality,
        s.clipsMaxMb,
      ],
      ['library', 'keep', false, false, false, false, true, true, 30, '1080p', 10240],
    );

    // Game defaults.
    await open('Game defaults');
    await slide('Default memory', 2048);
    await row('Default mod loader for new instances').getByRole('button', { name: 'Quilt' }).click();
    await pick('Default Minecraft version', '1.20.1');
    await row('Global JVM arguments').locator('textarea').fill('-Xss2m');
    s = await stored();
    assert.deepEqual([s.defaultMemoryMb, s.defaultLoader, s.defaultVersion, s.defaultJvmArgs], [2048, 'quilt', '1.20.1', '-Xss2m']);
    await pick('Default Minecraft version', 'Latest release');
    assert.equal((await stored()).defaultVersion, null);

    // Java: nothing managed is installed, and the machine's Java is found.
    await open('Java');
    assert.equal(await row('Java 17').getByRole('button', { name: 'Install' }).count(), 1);

    // Downloads & storage: seven segments, even of empty folders.
    await open('Downloads & storage');
    await slide('Parallel downloads', 8);
    await panel.locator('.usage-bar').waitFor();
    assert.equal(await panel.locator('.usage-bar > span').count(), 7);
    assert.equal(await panel.locator('.usage-row').count(), 7);
    assert.equal(await row('Game data location').getByRole('button', { name: 'Default' }).count(), 0);
    await row('Game data location').getByText(run.home.data, { exact: true }).waitFor();
    await row('Clear cache').getByRole('button', { name: 'Clear' }).click();
    await toast(page, 'Cache cleared').waitFor();
    assert.equal((await stored()).downloadConcurrency, 8);

    // Accounts: the app id must be a GUID; blanks around it are dropped.
    await open('Accounts');
    await row(steve.name).getByText('Active').waitFor();
    const appId = panel.getByRole('textbox', { name: 'Custom Microsoft app' });
    const save = row('Custom Microsoft app').getByRole('button', { name: 'Save' });
    assert.equal(await save.isDisabled(), true);
    await appId.fill('not-a-guid');
    await save.click();
    await toast(page, "That doesn't look like an app ID").waitFor();
    assert.equal((await stored()).msaClientId, null);
    await appId.fill('  1A2B3C4D-1111-2222-3333-444455556666 ');
    await save.click();
    await toast(page, 'Custom app saved').waitFor();
    assert.equal((await stored()).msaClientId, '1A2B3C4D-1111-2222-3333-444455556666');
    await row('Custom Microsoft app').getByRole('button', { name: 'Use built-in' }).click();
    assert.equal((await stored()).msaClientId, null);

    // Notifications: the one member changes.
    await open('Notifications');
    await toggle('Crash reports').click();
    assert.deepEqual((await stored()).notifications, { downloads: true, crashes: false, gameUpdates: true });

    // About: the version, a check (no feed here), the automatic checks and
    // the reset.
    await open('About');
    await panel.getByText('Version 0.1.9').waitFor();
    await row('Check for updates').getByRole('button', { name: 'Check now' }).click();
    await panel.getByText("Couldn't check: ", { exact: false }).waitFor();
    await toggle('Check automatically').click();
    assert.equal((await stored()).checkUpdates, false);
    await row('Reset all settings').getByRole('button', { name: 'Reset' }).click();
    const reset = page.getByRole('dialog').filter({ hasText: 'Reset all settings?' });
    await reset.waitFor();
    await reset.getByRole('button', { name: 'Reset' }).click();
    await toast(page, 'Settings reset').waitFor();
    s = await stored();
    assert.deepEqual([s.theme, s.accent, s.checkUpdates, s.notifications.crashes, s.downloadConcurrency], ['dark', 'auto', true, true, 16]);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');

    await run.assertClean(assert);
  });
});
