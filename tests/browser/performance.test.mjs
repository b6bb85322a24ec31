// The Performance page on a vanilla and a Fabric instance (presets, a slider
// release, a running game), and the home's Fabric quick start, which installs
// the whole performance catalogue from the loopback Modrinth without a
// dialog.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, it } from 'node:test';

import { callsOf, closeBrowser, pageTimers, recordCommands, screenshot, signIn, toast, until, withRun } from './harness.mjs';

after(closeBrowser);

const presetCard = (page, title) => page.locator('.preset-card', { hasText: title });

async function choose(page, name) {
  await page.locator('.perf-instance').getByRole('button').click();
  await page.getByRole('option', { name: new RegExp(`^${name}\\b`) }).click();
}

it('tunes a vanilla and a Fabric instance', { timeout: 240_000 }, async () => {
  await withRun('performance', null, async (run) => {
    const { page } = run;
    const plain = await run.app.invoke('create_instance', { req: { name: 'Plain', gameVersion: '1.20.1', loader: 'vanilla' } });
    await run.app.invoke('create_instance', { req: { name: 'Fast', gameVersion: '1.20.1', loader: 'fabric' } });
    await page.reload();
    await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Performance', exact: true }).click();
    await page.locator('.hw-card .hw-value').first().waitFor();
    await choose(page, 'Plain');

    // A preset on vanilla writes the options and the JVM preset, and plans nothing.
    await presetCard(page, 'Balanced').getByRole('button', { name: 'Apply' }).click();
    await toast(page, 'Balanced applied', /Vanilla can't use optimization mods/).waitFor();
    await presetCard(page, 'Balanced').getByText('Active').waitFor();
    const options = await run.app.invoke('get_game_options', { id: plain.id });
    assert.equal(options.renderDistance, '12');
    assert.equal(options.renderClouds, '"fast"');
    const saved = await run.app.invoke('get_instance', { id: plain.id });
    assert.equal(saved.jvmPreset, 'balanced');
    assert.equal(saved.performancePreset, 'balanced');
    assert.equal(await callsOf(run.bridge, 'plan_install'), 0);

    // A slider saves once, when it is let go.
    const slider = page.getByRole('slider', { name: 'Render distance' });
    await slider.waitFor();
    const sent = await recordCommands(page);
    const box = await slider.boundingBox();
    await page.mouse.move(box.x + box.width * 0.3, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.6, box.y + box.height / 2, { steps: 5 });
    await page.mouse.up();
    await sent.waitFor('set_game_options', { answered: true });
    // A save on the way would have gone out within a wait on the page's own
    // timers: the one there is, is the release's.
    await pageTimers(page, 1000);
    assert.equal((await sent.of('set_game_options')).length, 1);
    assert.notEqual((await run.app.invoke('get_game_options', { id: plain.id })).renderDistance, '12');
    // The memory slider takes its row, as the Fine tuning sliders take their
    // field: only the row's button stands beside it.
    const memory = await page.locator('.perf-memory').evaluate((row) => {
      const gap = parseFloat(getComputedStyle(row).columnGap) || 0;
      const others = [...row.children].filter((c) => !c.classList.contains('slider-row'));
      return {
        row: row.getBoundingClientRect().width,
        slider: row.querySelector('.slider-row').getBoundingClientRect().width,
        others: others.reduce((w, c) => w + c.getBoundingClientRect().width + gap, 0),
      };
    });
    assert.ok(memory.slider >= memory.row - memory.others - 1, JSON.stringify(memory));
    await page.mouse.move(0, 0);
    await screenshot(page, 'performance-vanilla');

    // On Fabric the preset's mods are reviewed in the plan dialog.
    await choose(page, 'Fast');
    await page.locator('.perf-mod', { hasText: 'Sodium' }).waitFor();
    await screenshot(page, 'performance-fabric');
    await presetCard(page, 'Maximum FPS').getByRole('button', { name: 'Apply' }).click();
    const plan = page.getByRole('dialog').filter({ hasText: 'Maximum FPS: optimization mods' });
    await plan.getByText('Sodium').first().waitFor();
    await page.keyboard.press('Escape');
    await plan.waitFor({ state: 'detached' });

    // A running game shows the notice and disables the controls.
    await signIn(run);
    const script = join(run.home.home, 'game-script.txt');
    writeFileSync(script, ['sleep 60000', 'exit 0', ''].join('\n'));
    const instance = await run.app.invoke('get_instance', { id: plain.id });
    await run.app.invoke('update_instance', {
      instance: { ...instance, javaPath: run.services.java, jvmArgs: `-Dfake.script=${script}` },
    });
    await choose(page, 'Plain');
    await run.app.invoke('launch_instance', { id: plain.id, options: {} });
    await page.getByText('Close the game to change these').waitFor({ timeout: 120_000 });
    assert.equal(await page.getByRole('slider', { name: 'Render distance' }).isDisabled(), true);
    assert.equal(await page.getByRole('switch', { name: 'VSync' }).isDisabled(), true);
    assert.equal(await presetCard(page, 'Visual quality').getByRole('button', { name: 'Apply' }).isDisabled(), true);
    await run.app.invoke('stop_instance', { id: plain.id });

    await run.assertClean(assert);
  });
});

it('starts Fabric with the performance mods in one click', { timeout: 240_000 }, async () => {
  await withRun('home-quick-start', null, async (run) => {
    const { page } = run;
    await page.getByRole('button', { name: /Fabric \+ performance/ }).click();
    await toast(page, 'Performance pack on its way', '8 optimization mods are downloading.').waitFor({ timeout: 90_000 });
    assert.equal(await page.getByRole('dialog').count(), 0);
    const [made] = await run.app.invoke('list_instances');
    assert.equal(made.name, 'Fabric 1.20.1 · Performance');
    await until(async () => (await run.app.invoke('list_content', { id: made.id, projectType: 'mod' })).length === 8, 'the mods', 90_000);
    const rows = await run.app.invoke('list_content', { id: made.id, projectType: 'mod' });
    assert.ok(rows.some((r) => r.fileName === 'sodium-1.0.jar' && r.projectId === 'AANobbMI'), JSON.stringify(rows));
    await screenshot(page, 'home-quick-start-fabric');
    await run.assertClean(assert);
  });
});
