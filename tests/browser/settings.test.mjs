// Settings changes made in quick succession reach the native side as one
// save: here, switching the home screen's instance three times.

import assert from 'node:assert/strict';
import { after, it } from 'node:test';

import { closeBrowser, recordCommands, withRun } from './harness.mjs';

after(closeBrowser);

it('saves several quick instance switches once, with the last choice', { timeout: 120_000 }, async () => {
  await withRun('settings-debounce', null, async (run) => {
    const { page } = run;
    const ids = [];
    for (const name of ['Alpha', 'Beta', 'Gamma']) {
      const made = await run.app.invoke('create_instance', {
        req: { name, gameVersion: '1.20.1', loader: 'vanilla' },
      });
      ids.push(made.id);
    }
    await page.reload();
    const switcher = page.locator('.hero-switch');
    await switcher.getByText('Gamma').waitFor();

    const sent = await recordCommands(page);
    // Each pick follows the last sooner than the store waits before saving;
    // the clicks come from inside the page, which the driver's own pacing
    // would not allow. The wait after them runs on the page's own timers, so
    // every save the picks started has gone out by its end.
    await page.evaluate(async (names) => {
      const option = async (name) => {
        for (let t = 0; t < 200; t++) {
          const found = [...document.querySelectorAll('[aria-label="Switch instance"] [role="menuitemradio"]')].find(
            (o) => o.textContent.includes(name),
          );
          if (found) return found;
          await new Promise((r) => setTimeout(r, 5));
        }
        throw new Error(`no option ${name}`);
      };
      for (const name of names) {
        document.querySelector('.hero-switch').click();
        (await option(name)).click();
      }
      await new Promise((r) => setTimeout(r, 1000));
    }, ['Alpha', 'Beta', 'Alpha', 'Beta']);
    await switcher.getByText('Beta').waitFor();
    const saves = await sent.waitFor('save_settings', { answered: true });
    assert.equal(saves.length, 1);
    assert.equal(saves[0].args.settings.selectedInstance, ids[1]);
    const stored = await run.app.invoke('get_settings');
    assert.equal(stored.selectedInstance, ids[1]);
    await run.assertClean(assert);
  });
});
