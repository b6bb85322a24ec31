// Signing in from the account menu: the device code, the Microsoft page
// opened in the browser, and the player once the services say yes.

import assert from 'node:assert/strict';
import { after, it } from 'node:test';

import { closeBrowser, screenshot, until, withRun } from './harness.mjs';

after(closeBrowser);

it('signs in with a device code and shows the player', { timeout: 120_000 }, async () => {
  await withRun('sign-in', null, async (run) => {
    const { page } = run;
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await page.getByText('Sign in with Microsoft').last().click();
    // The dialog has no accessible name of its own: it is found by its title.
    const dialog = page.getByRole('dialog').filter({ hasText: 'Sign in with Microsoft' });
    await dialog.getByText('ABCD-EFGH').waitFor();
    await screenshot(page, 'sign-in-code');
    await dialog.getByRole('button', { name: 'Copy code & open Microsoft' }).click();
    run.services.approveSignIn();

    // auth://success: the dialog goes and the player is signed in.
    await page.getByRole('button', { name: 'Account: Steve' }).waitFor();
    await dialog.waitFor({ state: 'detached' });
    // The page opens Microsoft's page after copying the code: it may come
    // after the services' yes.
    await until(async () => (await run.bridge.opened()).length > 0, 'the Microsoft page');
    assert.deepEqual(await run.bridge.opened(), ['url:https://www.microsoft.com/link']);
    const accounts = await run.app.invoke('list_accounts');
    assert.deepEqual(
      accounts.map((a) => a.name),
      ['Steve'],
    );
    await screenshot(page, 'signed-in');
    await run.assertClean(assert);
  });
});
