// A whole round: sign in, create an instance in the new-instance dialog,
// play it (the launch's progress on the Play button), the crash dialog
// when the game dies with a crash report, and the log of a session that
// ends while the Logs tab follows it.

import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, it } from 'node:test';

import { closeBrowser, nextFrames, screenshot, withRun } from './harness.mjs';

after(closeBrowser);

it('creates an instance, plays it, reports its crash and follows its log to the end', { timeout: 300_000 }, async () => {
  await withRun('play', null, async (run) => {
    const { page } = run;
    await run.app.invoke('begin_sign_in');
    run.services.approveSignIn();
    await page.getByRole('button', { name: 'Account: Steve' }).waitFor();

    // The dialog: vanilla 1.20.1 under its default name.
    await page.getByRole('button', { name: /Custom setup/ }).click();
    const dialog = page.getByRole('dialog').filter({ hasText: 'New instance' });
    await dialog.getByRole('button', { name: 'Vanilla', exact: true }).click();
    await dialog.getByRole('button', { name: 'Minecraft version' }).click();
    await page.getByRole('option', { name: /^1\.20\.1\b/ }).first().click();
    await screenshot(page, 'new-instance');
    await dialog.getByRole('button', { name: 'Create & install' }).click();
    await dialog.waitFor({ state: 'detached', timeout: 120_000 });

    const [made] = await run.app.invoke('list_instances');
    assert.equal(made.name, 'Minecraft 1.20.1');
    assert.equal(made.gameVersion, '1.20.1');
    assert.equal(made.loader, 'vanilla');

    // The game is the fake one, which prints, plays until the test has seen
    // it running, writes a crash report and dies.
    const script = join(run.home.home, 'game-script.txt');
    const crashNow = join(run.home.home, 'crash-now');
    writeFileSync(script, ['out Hello from the fake game', `waitfile ${crashNow}`, 'crash', 'exit 1', ''].join('\n'));
    const instance = await run.app.invoke('get_instance', { id: made.id });
    await run.app.invoke('update_instance', {
      instance: { ...instance, javaPath: run.services.java, jvmArgs: `-Dfake.script=${script}` },
    });
    // The launch finds the client missing and fetches it again, slowly
    // enough for its progress to show.
    rmSync(join(run.home.data, 'versions', '1.20.1', '1.20.1.jar'));
    run.services.delay('/v1/objects/1.20.1/', 2500);
    await page.evaluate(() => {
      window.__taskUpdates = [];
      return window.__quarnTest.listen('task://update', (e) => window.__taskUpdates.push(e.payload));
    });

    await page.getByRole('button', { name: 'Home', exact: true }).click();
    const play = page.locator('.play-btn').first();
    await play.waitFor();
    // The hero's name, cut to one line, keeps the tails of its letters.
    const name = await page.locator('.hero-switch .t-hero').evaluate((e) => {
      const text = document.createRange();
      text.selectNodeContents(e);
      const box = e.getBoundingClientRect();
      return { scroll: e.scrollHeight, client: e.clientHeight, glyphs: text.getBoundingClientRect().bottom, box: box.bottom };
    });
    assert.ok(name.scroll <= name.client && name.glyphs <= name.box + 0.5, JSON.stringify(name));
    // The account's tooltip gives way to the menu the button opens.
    const account = page.getByRole('button', { name: 'Account: Steve' });
    await account.hover();
    await account.click();
    await page.locator('.account-card').waitFor();
    assert.equal(await account.evaluate((e) => getComputedStyle(e, '::after').display), 'none');
    await page.keyboard.press('Escape');
    await page.locator('.account-card').waitFor({ state: 'detached' });
    const busy = page.locator('.play-btn--busy').first().waitFor({ timeout: 60_000 });
    await play.click();
    await busy;
    await page.locator('.hero-progress').getByText('Downloading game files').waitFor();
    await screenshot(page, 'launching');
    await page.locator('.play-btn--running').first().waitFor({ timeout: 60_000 });
    await screenshot(page, 'playing');

    writeFileSync(crashNow, '');
    const crash = page.getByRole('dialog').filter({ hasText: 'Minecraft 1.20.1 crashed' });
    await crash.waitFor({ timeout: 60_000 });
    await screenshot(page, 'crash-report');

    const updates = await page.evaluate(() => window.__taskUpdates);
    assert.ok(
      updates.some((t) => t.state === 'running' && t.stage === 'Downloading game files'),
      JSON.stringify(updates.slice(-3)),
    );
    await page.keyboard.press('Escape');
    await crash.waitFor({ state: 'detached' });

    // A session that ends under the Logs tab: the footer that comes with its
    // end takes room from the view, which keeps following and shows the
    // last line whole.
    writeFileSync(script, ['burst 80', 'sleep 2500', 'out THE LAST LINE', 'exit 0', ''].join('\n'));
    await page.evaluate(
      (id) => window.__quarnTest.stores.NavigationStore.getState().navigate('instance', { id, tab: 'logs' }),
      made.id,
    );
    const view = page.locator('.log-view');
    await view.waitFor();
    await run.app.invoke('launch_instance', { id: made.id, options: {} });
    // The session's own lines, while it runs (the footer of the last one has
    // gone with its start).
    await view.locator('.log-line').filter({ hasText: 'line 80' }).waitFor({ timeout: 60_000 });
    await view.locator('.log-line').filter({ hasText: 'THE LAST LINE' }).waitFor({ timeout: 60_000 });
    await page.getByText("Showing the last session's output.").waitFor({ timeout: 60_000 });
    await nextFrames(page);
    assert.equal(await page.getByRole('button', { name: 'Following new lines' }).count(), 1);
    const last = await view.evaluate((el) => {
      const line = [...el.querySelectorAll('.log-line')].find((l) => l.textContent.includes('THE LAST LINE'));
      return line && { bottom: line.getBoundingClientRect().bottom, shown: el.getBoundingClientRect().bottom - el.clientTop };
    });
    assert.ok(last && last.bottom <= last.shown + 0.5, JSON.stringify(last));
    await screenshot(page, 'logs-session-ended');
    await run.assertClean(assert);
  });
});
