// The Discover page against the loopback Modrinth: the debounced search and
// its request counter, pages of 24, installs through a plan (applied at once
// or reviewed), a modpack that becomes an instance, a hostile project body
// that stays text, and pictures that fail to load.

import assert from 'node:assert/strict';
import { after, it } from 'node:test';

import { closeBrowser, nextFrames, recordCommands, screenshot, until, withRun } from './harness.mjs';

after(closeBrowser);

// A 1 × 1 PNG, answered for every picture on the CDN's https origin.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);
// Sets the field to each value in turn, as an input event each, from the
// page's own timers `gap` ms apart, so that a busy machine cannot stretch the
// pauses between them past the debounce; resolves to the page's time of the
// last change.
const typeInto = (field, values, gap = 30) =>
  field.evaluate(
    async (input, [all, pause]) => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
      let last = 0;
      for (const [i, value] of all.entries()) {
        if (i > 0) await new Promise((r) => setTimeout(r, pause));
        setValue.call(input, value);
        input.dispatchEvent(new Event('input', { bubbles: true }));
        last = Date.now();
      }
      return last;
    },
    [values, gap],
  );

it('searches, pages, installs and shows hostile bodies as text', { timeout: 180_000 }, async () => {
  await withRun('discover', null, async (run) => {
    const { page } = run;
    // The catalogue's icons are answered by the harness, a missing one too.
    await page.route('https://cdn.modrinth.com/**', (route) =>
      route.request().url().includes('/test-icons/')
        ? route.fallback()
        : route.fulfill({ status: 200, contentType: 'image/png', body: PNG }),
    );
    // A card holds its title, which opens the project, beside its install
    // button.
    const card = (title) => page.locator('.result-card').filter({ has: page.getByRole('button', { name: title, exact: true }) });
    await run.app.invoke('create_instance', { req: { name: 'Fabric Test', gameVersion: '1.20.1', loader: 'fabric' } });
    await page.reload();
    await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Discover', exact: true }).click();
    const cards = page.locator('.result-card:not(.result-card--placeholder)');
    await cards.first().waitFor();
    await screenshot(page, 'discover-mods');

    // An early "lith" search is held back; "sodium" typed after it wins, and
    // goes out once, 300 ms after its last key.
    run.services.modrinthDelay('/search?query=lith&', 2000);
    const field = page.getByPlaceholder('Search mods');
    const sent = await recordCommands(page);
    const queries = async () => (await sent.of('modrinth_search')).map((a) => a.params.query);
    await typeInto(field, ['l', 'li', 'lit', 'lith']);
    await sent.waitFor('modrinth_search');
    assert.deepEqual(await queries(), ['lith']);
    // One input event that replaces "lith": the page asks nothing for what
    // lies between.
    const lastKey = await typeInto(field, ['sodium']);
    const [, second] = await sent.waitFor('modrinth_search', { count: 2 });
    // Both times are the page's own; a missing debounce would send within a
    // few ms.
    const waited = second.at - lastKey;
    assert.ok(waited >= 250, `sent ${waited} ms after the last key`);
    await page.getByRole('button', { name: 'Sodium Extra 1', exact: true }).waitFor();
    // The held "lith" answer comes last: once the page has it in hand and has
    // drawn after it, a page that used it would show it.
    await sent.waitFor('modrinth_search', { count: 2, answered: true });
    await nextFrames(page);
    assert.deepEqual(await queries(), ['lith', 'sodium'], 'one search for "sodium"');
    assert.equal(await page.getByRole('button', { name: 'Lithium', exact: true }).count(), 0);

    // 50 hits: 24, then 24 more, then 2, and nothing after.
    assert.equal(await cards.count(), 24);
    for (const expected of [48, 50]) {
      await page.locator('.discover-sentinel').scrollIntoViewIfNeeded();
      await until(async () => (await cards.count()) === expected, `${expected} cards`);
    }
    const settled = (await queries()).length;
    await page.locator('.discover-sentinel').scrollIntoViewIfNeeded();
    // Observers hear in the order they were made: once one of the test's own,
    // made after the page's, has seen the end in view, the page has been told
    // and has sent whatever it was going to.
    await page.locator('.discover-sentinel').evaluate(
      (end) =>
        new Promise((resolve) => {
          const seen = new IntersectionObserver((entries) => {
            if (!entries.some((e) => e.isIntersecting)) return;
            seen.disconnect();
            setTimeout(resolve, 0);
          });
          seen.observe(end);
        }),
    );
    assert.equal((await queries()).length, settled);

    // A one-file plan is applied without a dialog, and the card says so.
    await field.fill('sodium');
    const sodium = card('Sodium');
    await sodium.getByRole('button', { name: 'Add' }).click();
    await sodium.getByRole('button', { name: 'Installed' }).waitFor();
    assert.equal(await page.getByRole('dialog').count(), 0);

    // A plan with a warning opens for review.
    await card('Sodium Beta').getByRole('button', { name: 'Add' }).click();
    const plan = page.getByRole('dialog').filter({ hasText: 'Install Sodium Beta' });
    await plan.getByText('only beta/alpha versions are available').waitFor();
    await screenshot(page, 'discover-plan');
    await page.keyboard.press('Escape');
    await plan.waitFor({ state: 'detached' });

    // The hostile body: text and elements only, one https link, one CDN picture.
    await field.fill('hostile');
    await page.getByRole('button', { name: 'Hostile Body', exact: true }).click();
    const project = page.getByRole('dialog');
    const body = project.locator('.markdown');
    await body.getByText('stays text').waitFor();
    assert.match(await body.innerText(), /<script>alert\(1\)<\/script> stays text/);
    assert.equal(await body.locator('script, iframe, [onerror]').count(), 0);
    assert.deepEqual(
      await body.locator('img').evaluateAll((imgs) => imgs.map((i) => i.getAttribute('src'))),
      ['https://cdn.modrinth.com/data/HOSTILE1/images/shot.png'],
    );
    await body.getByText('this', { exact: true }).click();
    await body.getByText('that', { exact: true }).click();
    await body.getByRole('link', { name: 'docs' }).click();
    await project.getByRole('button', { name: 'modrinth.com' }).click();
    await until(async () => (await run.bridge.opened()).length === 2, 'two opened links');
    assert.deepEqual(await run.bridge.opened(), ['url:https://example.org/docs', 'url:https://modrinth.com/mod/hostile-body']);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    await screenshot(page, 'discover-project-about');
    const about = await project.boundingBox();
    await project.getByRole('tab', { name: 'Versions' }).click();
    await project.getByText('Only versions for Fabric 1.20.1').waitFor();
    await project.getByText('No matching versions').waitFor();
    // The dialog holds its place from tab to tab.
    assert.deepEqual(await project.boundingBox(), about);
    await project.getByRole('switch', { name: 'Only compatible' }).click();
    await project.locator('.version-row', { hasText: 'Fabric · 1.19.2' }).getByText('beta').waitFor();
    await screenshot(page, 'discover-project-versions');
    await project.getByRole('button', { name: 'Close' }).click();

    // Pictures that fail to load show the empty icon, or nothing, and never
    // the engine's mark for a broken picture: on the card, and in the
    // project's head, gallery and body.
    const broken = () =>
      page.evaluate(() => [...document.images].filter((i) => i.complete && i.naturalWidth === 0).map((i) => i.src));
    await field.fill('missing');
    const missing = card('Missing Pictures');
    await missing.locator('.result-icon--empty').waitFor();
    assert.deepEqual(await broken(), []);
    await page.getByRole('button', { name: 'Missing Pictures', exact: true }).click();
    await project.getByText('No picture of it loads.').waitFor();
    await project.locator('.project-icon.result-icon--empty').waitFor();
    // Its three pictures (icon, gallery, body) each give way once they fail.
    await page.waitForFunction(() => document.querySelectorAll('[role="dialog"] img').length === 0);
    assert.deepEqual(await broken(), []);
    await project.getByRole('button', { name: 'Close' }).click();

    // A modpack becomes an instance.
    await page.getByRole('tab', { name: 'Modpacks' }).click();
    await page.getByPlaceholder('Search modpacks').fill('tiny');
    await card('Tiny Pack').getByRole('button', { name: 'Install' }).click();
    await until(async () => (await run.app.invoke('list_instances')).length === 2, 'the modpack instance', 90_000);
    const made = (await run.app.invoke('list_instances')).find((i) => i.name !== 'Fabric Test');
    assert.equal(made.modpack?.title, 'Tiny Pack');

    await run.assertClean(assert);
  });
});
