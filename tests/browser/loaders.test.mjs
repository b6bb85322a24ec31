// The new-instance dialog lists a loader's versions from its service: Forge
// for 1.20.1 from the mirror's version map, its promoted version chosen.

import assert from 'node:assert/strict';
import { after, it } from 'node:test';

import { closeBrowser, screenshot, until, withRun } from './harness.mjs';

after(closeBrowser);

it('offers the Forge versions of 1.20.1 with the promoted one chosen', { timeout: 120_000 }, async () => {
  await withRun('loaders', null, async (run) => {
    const { page } = run;
    await page.getByRole('button', { name: /Custom setup/ }).click();
    const dialog = page.getByRole('dialog').filter({ hasText: 'New instance' });
    await dialog.getByRole('button', { name: 'Forge', exact: true }).click();
    await dialog.getByRole('button', { name: 'Minecraft version' }).click();
    // Only what Forge lists is offered, once its list has come (until then
    // every release is).
    const offered = async () => (await page.getByRole('option').allInnerTexts()).map((t) => t.split('\n')[0].trim()).sort();
    await until(async () => (await offered()).join() === '1.20.1,1.7.10', 'only the Forge versions').catch(() => {});
    assert.deepEqual(await offered(), ['1.20.1', '1.7.10']);
    await page.getByRole('option', { name: /^1\.20\.1\b/ }).first().click();

    const picker = dialog.getByRole('button', { name: 'Forge version' });
    await picker.getByText('47.2.0').waitFor();
    await picker.click();
    const rows = page.getByRole('listbox').getByRole('option');
    await rows.first().waitFor();
    const texts = await rows.allInnerTexts();
    assert.deepEqual(
      texts.map((t) => t.replace(/\s+/g, ' ').trim()),
      ['47.3.0', '47.2.0 Recommended', '47.1.0'],
    );
    const chosen = rows.filter({ hasText: '47.2.0' });
    assert.equal(await chosen.getAttribute('aria-selected'), 'true');
    assert.equal(await chosen.locator('.chip').innerText(), 'Recommended');
    await screenshot(page, 'screen-new-instance-forge');

    await run.assertClean(assert);
  });
});
