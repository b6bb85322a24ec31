// The Skins page against the loopback game services: the library signed out
// and in, applying skins and capes, the popular players and the finder, the
// name change, the Quarn cape designer in Chromium with and without its own
// animation decoder, and the home hero's figure.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, it } from 'node:test';

import { callsOf, closeBrowser, goTo, nextFrames, openApp, recordCommands, screenshot, signIn, withRun } from './harness.mjs';
import { blocks, drawn, gif, pictureSize } from './pictures.mjs';

after(closeBrowser);

const panel = (page, title) => page.locator('section.panel', { has: page.getByRole('heading', { name: title }) });
const toast = (page, text) => page.locator('.toast').filter({ hasText: text }).first();

// Of points spread over the name tag of the 3D viewer in `selector` (and in
// its frame), those where the picture is the same with and without the tag:
// where something of the figure covers it.
const coveredTagPoints = (page, selector) =>
  page.evaluate((sel) => {
    const viewer = document.querySelector(sel)?.skinViewer;
    const tag = viewer?.nameTag;
    if (!tag) return ['no tag'];
    const gl = viewer.renderer.getContext();
    viewer.scene.updateMatrixWorld(true);
    viewer.camera.updateMatrixWorld();
    const Vector = tag.position.constructor;
    const centre = tag.getWorldPosition(new Vector());
    const right = new Vector().setFromMatrixColumn(viewer.camera.matrixWorld, 0);
    const up = new Vector().setFromMatrixColumn(viewer.camera.matrixWorld, 1);
    const points = [];
    for (const fx of [-0.35, -0.2, 0, 0.2, 0.35])
      for (const fy of [-0.3, 0, 0.3]) {
        const p = centre.clone().addScaledVector(right, fx * tag.scale.x).addScaledVector(up, fy * tag.scale.y);
        const s = p.project(viewer.camera);
        const x = Math.round(((s.x + 1) / 2) * gl.drawingBufferWidth);
        const y = Math.round(((s.y + 1) / 2) * gl.drawingBufferHeight);
        if (x >= 0 && y >= 0 && x < gl.drawingBufferWidth && y < gl.drawingBufferHeight) points.push([x, y]);
      }
    // Read in the task that draws, before the frame is handed on.
    const read = () => {
      viewer.render();
      return points.map(([x, y]) => {
        const px = new Uint8Array(4);
        gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
        return px.join();
      });
    };
    const shown = read();
    tag.visible = false;
    const bare = read();
    tag.visible = true;
    viewer.render();
    return points.filter((_, i) => shown[i] === bare[i]).map(([x, y]) => `${x},${y}`);
  }, selector);

// Every step of the cape designer that a page can take, in the page given.
async function designCapes(run, page, label, { stills = true } = {}) {
  const cape = page.locator('section.quarn-cape-panel');
  const choice = cape.locator('[data-cape-choice]');
  const upload = (name, mimeType, buffer) => cape.locator('input[data-cape-upload]').setInputFiles({ name, mimeType, buffer });
  await cape.getByRole('button', { name: 'Aurora' }).waitFor();
  // Applied, the upload is the player's own cape once the status is read again.
  const applyCape = async () => {
    await cape.getByRole('button', { name: 'Apply', exact: true }).click();
    await choice.getByText('Your own cape').waitFor();
  };

  // 120 frames of 40 ms: 48 of them, each 2.5 frames long.
  await upload('long.gif', 'image/gif', gif(80, 60, 120, 4, blocks(10)));
  await choice.getByText('48 frames · not applied yet').waitFor({ timeout: 60_000 });
  await applyCape();
  let status = await run.app.invoke('cosmetics_status');
  assert.equal(status.cape.frames, 48, label);
  assert.equal(status.cape.delay, 100, label);
  assert.deepEqual(await pictureSize(page, status.cape.url), [256, 128 * 48], label);

  if (stills) {
    // A still strip of 64 frames, all kept.
    await upload('strip.png', 'image/png', await drawn(page, 64, 2048, ['#ff0000', '#00ff00', '#0000ff', '#ffff00']));
    await choice.getByText('64 frames · not applied yet').waitFor();

    // A photo fills a 256 × 128 texture.
    await upload('photo.jpg', 'image/jpeg', await drawn(page, 1200, 800, ['#335577', '#ddeeff'], 'image/jpeg'));
    await choice.getByText('Still image · not applied yet').waitFor();
    await applyCape();
    status = await run.app.invoke('cosmetics_status');
    assert.deepEqual(await pictureSize(page, status.cape.url), [256, 128], label);
  }

  // A 2048 × 1024 animated texture comes out as its half-size copy does.
  const strips = [];
  for (const [w, block] of [
    [2048, 32],
    [1024, 16],
  ]) {
    await upload(`big-${w}.gif`, 'image/gif', gif(w, w / 2, 2, 10, blocks(block)));
    await choice.getByText('2 frames · not applied yet').waitFor({ timeout: 60_000 });
    await applyCape();
    strips.push((await run.app.invoke('cosmetics_status')).cape.url);
  }
  assert.equal(strips[0], strips[1], label);
}

it('collects, finds and applies skins, capes and names', { timeout: 800_000 }, async () => {
  await withRun('skins', null, async (run) => {
    const { page } = run;
    // The 3D viewer's chunk and a software WebGL start slowly on a busy machine.
    page.setDefaultTimeout(60_000);
    await goTo(page, 'Skins');
    await page.getByText('No saved skins').waitFor({ timeout: 120_000 });

    // Signed out: the library works, nothing reaches the account.
    const skinFile = join(run.home.home, 'Blue Knight.PNG');
    writeFileSync(skinFile, await drawn(page, 64, 64, ['#d9a77f', '#2244aa', '#2244aa', '#111133']));
    await run.bridge.answerDialogs([skinFile]);
    await page.locator('.page-head').getByRole('button', { name: 'Add skin' }).click();
    const adding = page.getByRole('dialog').filter({ hasText: 'Add skin' });
    assert.equal(await adding.getByPlaceholder('Name').inputValue(), 'Blue Knight');
    await adding.getByRole('button', { name: 'Add to library' }).click();
    const card = page.locator('.skin-card', { hasText: 'Blue Knight' });
    await card.waitFor();
    assert.equal(await card.getByRole('button', { name: 'Apply' }).isDisabled(), true);
    await page.getByRole('button', { name: 'Sign in with Microsoft' }).waitFor();
    assert.equal(await page.getByText('OptiFine cape').count(), 0);
    await screenshot(page, 'skins-signed-out');

    // Signed in, then given a skin, two capes and an OptiFine cape (the
    // account record keeps the skin address of the sign-in, which the page
    // would show and the policy refuse for a loopback host).
    await signIn(run);
    run.services.order({ skinProfile: true });
    run.services.order({ defaultSkinPlayers: ['Dinnerbone'] });
    await goTo(page, 'Home');
    await goTo(page, 'Skins');
    const account = panel(page, 'Account');
    await account.getByText('Current skin · classic').waitFor();
    await account.getByText('Your OptiFine cape').waitFor();
    await card.getByRole('button', { name: 'Apply' }).click();
    await toast(page, 'Skin updated').waitFor();
    await card.locator('.skin-applied').waitFor();
    await screenshot(page, 'skins-account');
    // The name tag above the figure and the figure's feet stay inside the
    // stage: where the camera projects them, in the stage's own coordinates
    // (-1 to 1 from its bottom to its top).
    const framing = await (
      await page.waitForFunction(() => {
        const viewer = document.querySelector('.skin-canvas-wrap')?.skinViewer;
        const tag = viewer?.nameTag;
        if (!tag) return null;
        viewer.scene.updateMatrixWorld();
        viewer.camera.updateMatrixWorld();
        const top = tag.getWorldPosition(tag.position.clone());
        top.y += tag.scale.y / 2;
        const feet = viewer.playerObject.skin.leftLeg.getWorldPosition(tag.position.clone());
        feet.y -= 12;
        return { tag: top.project(viewer.camera).y, feet: feet.project(viewer.camera).y };
      })
    ).jsonValue();
    assert.ok(framing.tag < 0.98 && framing.feet > -0.98, JSON.stringify(framing));
    // The tag is in front of the figure from every view and zoom the stage
    // offers.
    const stageControls = page.locator('.skin-controls');
    for (const view of ['Showcase', 'Front', 'Back', 'Left', 'Right']) {
      if (view !== 'Showcase') await stageControls.getByRole('button', { name: view, exact: true }).click();
      for (const zoom of ['0.5', '0.85', '1.4']) {
        await stageControls.getByRole('slider', { name: 'Zoom' }).fill(zoom);
        await nextFrames(page);
        assert.deepEqual(await coveredTagPoints(page, '.skin-canvas-wrap'), [], `${view} at ${zoom}`);
      }
    }
    await stageControls.getByRole('slider', { name: 'Zoom' }).fill('0.85');

    // "None", then "Apply cape": the cape is hidden.
    await account.getByRole('button', { name: 'None' }).click();
    await account.getByRole('button', { name: 'Apply cape' }).click();
    await toast(page, 'Cape hidden').waitFor();
    await account.getByRole('button', { name: 'Applied' }).waitFor();

    // Popular players: a default skin is asked about once and never listed.
    const library = page.locator('section.skin-library');
    await library.getByRole('button', { name: 'Popular', exact: true }).click();
    for (const name of ['Notch', 'jeb_', 'Grian']) await library.locator('.skin-card', { hasText: name }).waitFor();
    await library.locator('.skeleton').first().waitFor({ state: 'detached' });
    assert.equal(await library.locator('.skin-card', { hasText: 'Dinnerbone' }).count(), 0);
    await library.locator('.skin-card', { hasText: 'Notch' }).click();
    await library.getByText("Notch's skin is on the model").waitFor();
    await screenshot(page, 'skins-popular');
    const asked = await callsOf(run.bridge, 'find_player_skin');
    assert.equal(asked, 24);
    const sent = await recordCommands(page);
    await library.getByRole('button', { name: 'Library', exact: true }).click();
    await library.getByRole('button', { name: 'Popular', exact: true }).click();
    await library.locator('.skin-card', { hasText: 'Grian' }).waitFor();
    // The tab asks, if at all, as it opens: by two frames on, it has.
    await nextFrames(page);
    assert.deepEqual(await sent.of('find_player_skin'), []);
    assert.equal(await callsOf(run.bridge, 'find_player_skin'), asked);

    // Found by name and saved; found by a link in capitals and applied.
    await library.getByRole('button', { name: 'Find', exact: true }).click();
    const search = library.getByPlaceholder('Player name or skin link');
    await search.fill('Alex');
    await library.getByRole('button', { name: 'Search' }).click();
    await library.getByText('Current skin of this player').waitFor();
    await library.getByRole('button', { name: 'Save', exact: true }).click();
    await toast(page, 'Saved to your library').waitFor();
    await library.locator('.skin-card', { hasText: "Alex's skin" }).waitFor();
    await library.getByRole('button', { name: 'Find', exact: true }).click();
    const tls = new URL(run.services.endpoints.textures);
    await search.fill(`HTTPS://${tls.host}/links/Fancy_Skin.png`);
    await library.getByRole('button', { name: 'Search' }).click();
    await library.getByText('From 127.0.0.1').waitFor();
    await screenshot(page, 'skins-find');
    await library.getByRole('button', { name: 'Save & apply' }).click();
    await toast(page, 'Skin updated').waitFor();
    await library.locator('.skin-card', { hasText: 'Fancy Skin' }).locator('.skin-applied').waitFor();

    // A name change in two steps, and a check Mojang cuts short.
    await account.getByRole('button', { name: 'Change name' }).click();
    const naming = page.getByRole('dialog').filter({ hasText: 'Change your name' });
    await naming.getByPlaceholder('New name').fill('Alex');
    await naming.getByRole('button', { name: 'Check' }).click();
    await naming.getByText('Alex is taken').waitFor();
    await naming.locator('.name-idea').first().waitFor();
    await screenshot(page, 'skins-name-change');
    const idea = await naming.locator('.name-idea').first().textContent();
    await naming.locator('.name-idea').first().click();
    await page.getByRole('button', { name: `Change to ${idea}` }).click();
    await toast(page, `You're ${idea} now`).waitFor();
    await account.getByText(idea, { exact: true }).waitFor();
    run.services.order({ limitNameChecks: true });
    await account.getByRole('button', { name: 'Change name' }).click();
    await naming.getByPlaceholder('New name').fill('Zed');
    await naming.getByRole('button', { name: 'Check' }).click();
    await naming.getByText('Mojang paused name checks for a moment. Check again in a minute for more ideas.').waitFor();
    await page.keyboard.press('Escape');

    // A skin changed elsewhere takes the mark away on the next visit.
    run.services.order({ changeSkinOnService: true });
    await goTo(page, 'Home');
    await goTo(page, 'Skins');
    await account.getByText('Current skin · classic').waitFor();
    await page.locator('.skin-card', { hasText: 'Fancy Skin' }).waitFor();
    await page.locator('.skin-applied').waitFor({ state: 'detached' });

    // The cape designer, in Chromium as it is.
    await designCapes(run, page, 'with ImageDecoder');
    await screenshot(page, 'skins-cape-designer');

    // Every round too large: refused after eight encodings.
    await page.evaluate(() => {
      window.__encodings = 0;
      window.__toBlob = HTMLCanvasElement.prototype.toBlob;
      HTMLCanvasElement.prototype.toBlob = function (done) {
        window.__encodings++;
        done(new Blob([new Uint8Array(2_000_000)], { type: 'image/png' }));
      };
    });
    await page
      .locator('section.quarn-cape-panel input[data-cape-upload]')
      .setInputFiles({ name: 'busy.gif', mimeType: 'image/gif', buffer: gif(64, 48, 48, 5, blocks(4)) });
    await toast(page, 'That cape is too detailed to fit in 1.5 MB').waitFor({ timeout: 60_000 });
    assert.equal(await page.evaluate(() => window.__encodings), 8);
    await page.evaluate(() => (HTMLCanvasElement.prototype.toBlob = window.__toBlob));

    // The home hero wears the Quarn cape on its figure.
    await run.app.invoke('create_instance', { req: { name: 'Capeland', gameVersion: '1.20.1', loader: 'fabric' } });
    await page.reload();
    await page.locator('.hero-player canvas').waitFor();
    await page.waitForFunction(
      () => document.querySelector('.hero-player [data-skin-viewer]')?.skinViewer?.playerObject.backEquipment === 'cape',
    );
    await screenshot(page, 'home-hero-player');
    assert.deepEqual(await coveredTagPoints(page, '.hero-player [data-skin-viewer]'), [], 'the home hero');
    await run.assertClean(assert);

    // The same designer where the view has no animation decoder (WebKitGTK).
    const plain = await openApp(run.bridge, { initScript: () => delete window.ImageDecoder });
    try {
      plain.page.setDefaultTimeout(60_000);
      await goTo(plain.page, 'Skins');
      assert.equal(await plain.page.evaluate(() => 'ImageDecoder' in window), false);
      // Still pictures take one road in both; the animations are what differ.
      await designCapes(run, plain.page, 'without ImageDecoder', { stills: false });
      assert.deepEqual(await plain.violations(), []);
      assert.deepEqual(plain.errors, []);
    } finally {
      await plain.close();
    }
  });
});
