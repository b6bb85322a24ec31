// The keyboard alone: menus take the focus when they open, the arrows, Home
// and End walk their items, Enter and Space choose, Escape and Tab close
// them onto their button; a dialog keeps Tab inside itself while the page
// behind is out of reach, and gives the focus back to what opened it.

import assert from 'node:assert/strict';
import { after, it } from 'node:test';

import { closeBrowser, steve, withRun } from './harness.mjs';

after(closeBrowser);

// What has the focus: its accessible text, trimmed.
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return (el?.getAttribute('aria-label') || el?.textContent || el?.tagName || '').trim();
  });

// Whether the focus is inside the open dialog, and the page behind inert.
const trapped = (page) =>
  page.evaluate(() => ({
    inside: !!document.activeElement?.closest('[role="dialog"]'),
    pageInert: !!document.querySelector('.topbar')?.closest('[inert]'),
  }));

async function press(page, key, expected) {
  await page.keyboard.press(key);
  await page.waitForFunction(
    (want) => {
      const el = document.activeElement;
      return (el?.getAttribute('aria-label') || el?.textContent || el?.tagName || '').trim() === want;
    },
    expected,
  ).catch(async () => assert.fail(`after ${key} the focus is on "${await focused(page)}", not "${expected}"`));
}

it('works menus and dialogs from the keyboard', { timeout: 300_000 }, async () => {
  const seed = (home) => {
    home.seed('accounts.json', [steve]);
    home.seed('settings.json', { activeAccount: steve.uuid });
  };
  await withRun('keyboard', seed, async (run) => {
    const { page } = run;
    for (const name of ['Alpha', 'Beta'])
      await run.app.invoke('create_instance', { req: { name, gameVersion: '1.20.1', loader: 'vanilla' } });
    await page.reload();
    await page.locator('.hero-switch').getByText('Beta').waitFor();
    const menu = page.locator('.popover');

    // The account menu: in, round its items both ways, to its ends, and out
    // by Escape and by Tab, each time onto its button.
    const account = page.getByRole('button', { name: `Account: ${steve.name}` });
    await account.focus();
    await press(page, 'Enter', 'Add another account');
    await press(page, 'ArrowDown', 'Sign out');
    await press(page, 'ArrowDown', 'Add another account');
    await press(page, 'ArrowUp', 'Sign out');
    await press(page, 'Home', 'Add another account');
    await press(page, 'End', 'Sign out');
    await press(page, 'Escape', `Account: ${steve.name}`);
    await menu.waitFor({ state: 'detached' });
    await press(page, 'Enter', 'Add another account');
    await press(page, 'Tab', `Account: ${steve.name}`);
    await menu.waitFor({ state: 'detached' });

    // Chosen with Enter, its sign-in dialog holds Tab and Shift+Tab, and
    // Escape gives the focus back to the account button.
    await press(page, 'Space', 'Add another account');
    await page.keyboard.press('Enter');
    const signIn = page.getByRole('dialog');
    await signIn.waitFor();
    await page.waitForFunction(() => !!document.activeElement?.closest('[role="dialog"]'));
    const stops = await signIn.evaluate(
      (d) => [...d.querySelectorAll('button, a[href], input, [tabindex="0"]')].filter((e) => e.getClientRects().length).length,
    );
    for (let i = 0; i <= stops; i++) {
      await page.keyboard.press('Tab');
      assert.deepEqual(await trapped(page), { inside: true, pageInert: true }, `Tab ${i + 1}`);
    }
    for (let i = 0; i <= stops; i++) {
      await page.keyboard.press('Shift+Tab');
      assert.deepEqual(await trapped(page), { inside: true, pageInert: true }, `Shift+Tab ${i + 1}`);
    }
    await press(page, 'Escape', `Account: ${steve.name}`);
    await signIn.waitFor({ state: 'detached' });
    assert.equal((await trapped(page)).pageInert, false);

    // The instance switcher opens on the instance shown; Down and Enter
    // switch to the next.
    await page.locator('.hero-switch').focus();
    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.activeElement?.getAttribute('aria-checked') === 'true');
    assert.match(await focused(page), /^Beta/);
    for (let i = 0; i < 3 && !/^Alpha/.test(await focused(page)); i++) await page.keyboard.press('ArrowDown');
    assert.match(await focused(page), /^Alpha/);
    await page.keyboard.press('Enter');
    await page.locator('.hero-switch').getByText('Alpha').waitFor();
    await menu.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('hero-switch')), true);

    // "More actions" on the instance page, to the export dialog and back.
    const [alpha] = (await run.app.invoke('list_instances')).filter((i) => i.name === 'Alpha');
    await page.evaluate((id) => window.__quarnTest.stores.NavigationStore.getState().navigate('instance', { id }), alpha.id);
    const more = page.getByRole('button', { name: 'More actions' });
    await more.focus();
    await press(page, 'Enter', 'Repair files');
    await press(page, 'End', 'Delete');
    await press(page, 'ArrowUp', 'Export as modpack');
    await page.keyboard.press('Enter');
    await page.getByRole('dialog').filter({ hasText: 'Export as Modrinth modpack' }).waitFor();
    await press(page, 'Escape', 'More actions');

    // A confirmation gives the focus back to the button that asked it.
    await page.getByRole('button', { name: 'Settings', exact: true }).first().click();
    await page.locator('.settings-nav').getByRole('button', { name: 'About' }).click();
    const reset = page.getByRole('button', { name: 'Reset', exact: true });
    await reset.focus();
    await press(page, 'Enter', 'Cancel');
    await page.getByRole('dialog').filter({ hasText: 'Reset all settings?' }).waitFor();
    await press(page, 'Escape', 'Reset');

    await run.assertClean(assert);
  });
});
