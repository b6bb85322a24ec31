// The Memories page over seeded records, pictures and a clip: the category
// chips and search, the viewer with its clip, arrow keys and coordinates,
// removing the clip and deleting a memory.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, it } from 'node:test';

import { closeBrowser, goTo, screenshot, seedMemories, withRun } from './harness.mjs';
import { drawn } from './pictures.mjs';

after(closeBrowser);

const toast = (page, text) => page.locator('.toast').filter({ hasText: text }).first();

const HOUR = 3_600_000;

function memory(id, at, fields) {
  return {
    id, at, instanceId: 'survival-1a2b3c', instanceName: 'Survival', gameVersion: '1.20.1', loader: 'fabric',
    world: 'Home', server: null, category: 'milestone', title: id, description: '', advancement: '',
    advancementId: null, spot: null, favorite: false, ...fields,
  };
}

it('browses, plays and tidies memories', { timeout: 240_000 }, async () => {
  await withRun('memories', null, async (run) => {
    const { page } = run;
    page.setDefaultTimeout(60_000);
    const now = Date.now();
    const picture = await drawn(page, 640, 360, ['#3a1f1f', '#d0452a', '#ffb347'], 'image/jpeg');
    const thumb = await drawn(page, 320, 180, ['#3a1f1f', '#d0452a', '#ffb347'], 'image/jpeg');
    const clip = run.services.clip ?? join(run.home.home, 'not-a-video.mp4');
    if (!run.services.clip) writeFileSync(clip, 'no clip writer in this build');
    seedMemories(
      run.home,
      [
        memory('20250310-120000-aaaaaa', now - HOUR, {
          category: 'nether', title: 'We Need to Go Deeper', description: 'Entered the Nether.',
          advancement: 'We Need to Go Deeper',
          spot: { dimension: 'minecraft:the_nether', biome: 'minecraft:nether_wastes', biomeName: 'Nether Wastes', x: 12, y: 64, z: -30 },
        }),
        memory('20250310-110000-bbbbbb', now - 2 * HOUR, { category: 'treasure', title: 'Diamonds!', favorite: true }),
        memory('20250309-110000-cccccc', now - 30 * HOUR, { category: 'boss', title: 'Free the End', world: null, server: 'play.example.net' }),
        memory('20250301-110000-dddddd', now - 200 * HOUR, { category: 'biome', title: 'Plains', world: 'Netherlands' }),
      ],
      {
        '20250310-120000-aaaaaa': { jpg: picture, thumb, clip },
        '20250310-110000-bbbbbb': { jpg: picture },
      },
    );
    await goTo(page, 'Memories');
    const chips = page.locator('.memory-filters');
    const chip = (label) => chips.getByRole('button', { name: new RegExp(`^${label}`) });
    for (const [label, n] of [['All', 4], ['Favorites', 1], ['Treasure', 1], ['Nether', 1], ['Bosses', 1], ['Biomes', 1]])
      assert.equal(await chip(label).locator('.memory-filter-count').textContent(), String(n), label);
    assert.equal(await chip('Creatures').count(), 0);
    await page.getByText('4 moments · 1 clip').waitFor();
    await screenshot(page, 'memories-grid');

    await chip('Favorites').click();
    await page.locator('.memory-card').filter({ hasText: 'Diamonds!' }).waitFor();
    assert.equal(await page.locator('.memory-card').count(), 1);
    await chip('All').click();
    await page.getByPlaceholder('Search memories').fill('nether');
    await page.locator('.memory-card').nth(1).waitFor();
    assert.deepEqual(await page.locator('.memory-title').allTextContents(), ['We Need to Go Deeper', 'Plains']);
    await page.getByPlaceholder('Search memories').fill('');

    // The viewer: the clip plays and seeks; arrows move along the list.
    await page.locator('.memory-card').filter({ hasText: 'We Need to Go Deeper' }).click();
    const viewer = page.locator('.memory-viewer');
    await viewer.getByRole('button', { name: 'Remove clip' }).waitFor();
    if (run.services.clip) {
      const video = viewer.locator('video');
      await page.waitForFunction(() => document.querySelector('.memory-viewer video')?.currentTime > 0.2);
      await video.evaluate((v) => new Promise((done) => ((v.onseeked = done), (v.currentTime = 2))));
      assert.ok((await video.evaluate((v) => v.currentTime)) >= 1.9);
    }
    await screenshot(page, 'memories-viewer-clip');
    // At the window's default size its facts are whole without scrolling,
    // above the footer.
    const facts = await viewer.evaluate((modal) => {
      const body = modal.querySelector('.modal-body');
      return { bottom: body.querySelector('.memory-facts').getBoundingClientRect().bottom, shown: body.getBoundingClientRect().bottom, top: body.scrollTop };
    });
    assert.ok(facts.bottom <= facts.shown && facts.top === 0, JSON.stringify(facts));
    const title = () => viewer.locator('.memory-view-title').textContent();
    await page.keyboard.press('ArrowLeft');
    assert.equal(await title(), 'We Need to Go Deeper');
    await page.keyboard.press('ArrowRight');
    await viewer.getByText('Diamonds!').waitFor();
    await page.keyboard.press('ArrowLeft');
    await viewer.locator('.memory-view-title', { hasText: 'We Need to Go Deeper' }).waitFor();
    // The place keeps its whole name beside its coordinates.
    const place = await viewer
      .locator('.memory-location .truncate')
      .evaluate((e) => ({ text: e.textContent, scroll: e.scrollWidth, client: e.clientWidth }));
    assert.ok(place.scroll <= place.client, JSON.stringify(place));

    await run.app.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: run.bridge.origin });
    await viewer.getByRole('button', { name: '12 64 -30' }).click();
    await toast(page, 'Coordinates copied').waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '12 64 -30');

    await viewer.getByRole('button', { name: 'Remove clip' }).click();
    await viewer.getByRole('button', { name: 'Open picture' }).waitFor();
    assert.equal(await viewer.getByRole('button', { name: 'Remove clip' }).count(), 0);
    assert.equal(await viewer.locator('video').count(), 0);

    await viewer.getByRole('button', { name: 'Delete' }).click();
    const confirm = page.getByRole('dialog').filter({ hasText: 'Delete this memory?' });
    await confirm.getByText('"We Need to Go Deeper" and its picture will be gone for good.').waitFor();
    await screenshot(page, 'memories-delete');
    await confirm.getByRole('button', { name: 'Delete' }).click();
    await confirm.waitFor({ state: 'detached' });
    await viewer.waitFor({ state: 'detached' });
    assert.equal(await page.locator('.memory-card').filter({ hasText: 'We Need to Go Deeper' }).count(), 0);
    assert.deepEqual(
      (await run.app.invoke('list_memories')).map((m) => m.title),
      ['Diamonds!', 'Free the End', 'Plains'],
    );
    await run.assertClean(assert);
  });
});
