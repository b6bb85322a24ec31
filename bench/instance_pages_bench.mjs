// The instance page's two heavy scenes in Chromium through the loopback UI
// bridge, each against a bare form in the same page and run:
//   - the Logs tab fed 200 lines a second (game://log through test_emit)
//     until past the 5000-line cap, against a <pre> appending the same lines;
//   - a Mods tab of 400 rows filtered on each keystroke, against a plain list
//     filtered by the same rule.
// Measured: main-thread busy time (the DevTools TaskDuration metric) and the
// longest task (long-task entries, which start at 50 ms). Goal: within 2x of
// the bare form and no task over 50 ms. Run by bench/run_instance_pages_bench.sh
// (the feed's seconds as its argument, 30 by default).

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { closeBrowser, withRun } from '../tests/browser/harness.mjs';

const seconds = Number(process.argv[2] ?? 30);
const LINES_PER_SECOND = 200;
const BATCHES_PER_SECOND = 10;
let failed = false;

// Busy time and the longest task while `body` runs.
async function measure(page, cdp, body) {
  await page.evaluate(() => {
    window.__longest = 0;
    window.__longObserver?.disconnect();
    window.__longObserver = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longest = Math.max(window.__longest, e.duration);
    });
    window.__longObserver.observe({ type: 'longtask' });
  });
  const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const start = await busy();
  await body();
  await page.waitForTimeout(300);
  const busyMs = ((await busy()) - start) * 1000;
  const longestMs = await page.evaluate(() => window.__longest);
  return { busyMs, longestMs };
}

function report(scene, ours, bare) {
  const ratio = ours.busyMs / Math.max(1, bare.busyMs);
  const longest = (ms) => (ms > 0 ? `${ms.toFixed(0)} ms` : 'under 50 ms');
  console.log(
    `${scene}: busy ${ours.busyMs.toFixed(0)} ms (bare ${bare.busyMs.toFixed(0)} ms, ${ratio.toFixed(2)}x), ` +
      `longest task ${longest(ours.longestMs)} (bare ${longest(bare.longestMs)}) — goal: within 2x, no task over 50 ms`,
  );
  if (ratio > 2 || ours.longestMs > 50) failed = true;
}

await withRun('instance-pages-bench', null, async (run) => {
  const { page } = run;
  page.setDefaultTimeout(60_000);
  await page.getByRole('navigation', { name: 'Main' }).waitFor();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const made = await run.app.invoke('create_instance', {
    req: { name: 'Bench', gameVersion: '1.20.1', loader: 'fabric', loaderVersion: '0.14.22' },
  });
  const view = await run.app.invoke('get_instance', { id: made.id });
  const mods = join(view.resolvedGameDir, 'mods');
  mkdirSync(mods, { recursive: true });
  for (let i = 0; i < 400; i++) writeFileSync(join(mods, `mod-${String(i).padStart(3, '0')}.jar`), `local mod ${i}`);
  await page.evaluate(() => window.__quarnTest.stores.InstancesStore.getState().refresh());
  const open = (tab) =>
    page.evaluate(
      ([id, t]) => window.__quarnTest.stores.NavigationStore.getState().navigate('instance', { id, tab: t }),
      [made.id, tab],
    );

  // The same feed for both forms: batches of lines, as the output pump sends them.
  let sent = 0;
  const feed = async () => {
    const perBatch = LINES_PER_SECOND / BATCHES_PER_SECOND;
    for (let b = 0; b < seconds * BATCHES_PER_SECOND; b++) {
      const started = Date.now();
      const lines = Array.from({ length: perBatch }, () => {
        const n = sent++;
        return { level: n % 40 === 0 ? 'WARN' : 'INFO', thread: 'Render thread', text: `[${n}] Loaded chunk at ${n % 97}, ${n % 89} in ${n % 7} ms`, time: '12:00:00' };
      });
      await run.app.invoke('test_emit', { event: 'game://log', payloads: [{ instanceId: made.id, lines }] });
      await page.waitForTimeout(Math.max(0, 1000 / BATCHES_PER_SECOND - (Date.now() - started)));
    }
  };

  await open('logs');
  await page.locator('.log-view').waitFor();
  const logs = await measure(page, cdp, feed);
  // The bare form: a <pre> on the Settings tab, fed by its own listener.
  await open('settings');
  await page.evaluate(async () => {
    const pre = document.createElement('pre');
    pre.style.cssText = 'position:fixed;inset:80px 40px;overflow:auto;margin:0;z-index:99;background:#000;color:#ccc;font:11.5px monospace';
    document.body.append(pre);
    await window.__quarnTest.listen('game://log', ({ payload }) => {
      pre.append(payload.lines.map((l) => `[${l.thread}] ${l.text}\n`).join(''));
      while (pre.childNodes.length > 250) pre.firstChild.remove();
      pre.scrollTop = pre.scrollHeight;
    });
    window.__benchPre = pre;
  });
  const pre = await measure(page, cdp, feed);
  await page.evaluate(() => window.__benchPre.remove());
  report(`Logs tab, ${LINES_PER_SECOND} lines/s for ${seconds} s`, logs, pre);

  // Filtering 400 mod rows on each keystroke.
  const keys = async (input) => {
    for (let round = 0; round < 3; round++) {
      await input.pressSequentially('mod-1', { delay: 60 });
      for (let i = 0; i < 5; i++) await input.press('Backspace', { delay: 60 });
    }
  };
  await open('mods');
  await page.locator('.content-row').nth(399).waitFor({ state: 'attached' });
  const filter = page.getByPlaceholder('Filter 400 mods');
  await filter.click();
  const modsTab = await measure(page, cdp, () => keys(filter));
  await page.evaluate(() => {
    const box = document.createElement('div');
    box.style.cssText = 'position:fixed;inset:60px;overflow:auto;z-index:99;background:#111;color:#ddd';
    const input = document.createElement('input');
    input.id = 'bench-filter';
    const list = document.createElement('ul');
    const rows = Array.from({ length: 400 }, (_, i) => {
      const name = `mod-${String(i).padStart(3, '0')}`;
      return { text: `${name} ${name}.jar`, label: `${name} · ${name}.jar · 12 B · added just now` };
    });
    const render = () => {
      const q = input.value.trim().toLowerCase();
      list.replaceChildren(
        ...rows
          .filter((r) => !q || r.text.toLowerCase().includes(q))
          .map((r) => Object.assign(document.createElement('li'), { textContent: r.label })),
      );
    };
    input.addEventListener('input', render);
    render();
    box.append(input, list);
    document.body.append(box);
  });
  const plain = page.locator('#bench-filter');
  await plain.click();
  const bareList = await measure(page, cdp, () => keys(plain));
  report('Mods tab of 400 rows, filtered per keystroke (30 keys)', modsTab, bareList);
});
await closeBrowser();
process.exit(failed ? 2 : 0);
