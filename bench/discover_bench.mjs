// The Discover page in Chromium through the loopback UI bridge and the test
// services' Modrinth: the time from the debounced keystroke (300 ms after the
// last key) to 24 cards drawn, against the bare modrinth_search round trip
// through the same bridge in the same run. Run by bench/run_ui_bench.sh.

import { closeBrowser, withRun } from '../tests/browser/harness.mjs';

const runs = Number(process.argv[2] ?? 9);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
let failed = false;
await withRun('discover-bench', null, async (run) => {
  const { page } = run;
  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Discover', exact: true }).click();
  await page.locator('.result-card:not(.result-card--placeholder)').first().waitFor();
  const field = page.getByPlaceholder('Search mods');
  const pageMs = [];
  const bareMs = [];
  for (let i = 0; i <= runs; i++) {
    const query = i % 2 ? 'sodium extra' : 'sodium';
    // Counts the cards on every change from the last key on.
    await page.evaluate(() => {
      window.__bench = { lastKey: 0, emptied: false, drawn: 0 };
      const count = () => document.querySelectorAll('.result-card:not(.result-card--placeholder)').length;
      document.addEventListener('keydown', () => (window.__bench.lastKey = performance.now()), { capture: true });
      const watch = new MutationObserver(() => {
        const n = count();
        if (n === 0) window.__bench.emptied = true;
        else if (window.__bench.emptied && n >= 24 && !window.__bench.drawn) {
          window.__bench.drawn = performance.now();
          watch.disconnect();
        }
      });
      watch.observe(document.body, { childList: true, subtree: true });
    });
    await field.fill('');
    await field.pressSequentially(query, { delay: 10 });
    await page.waitForFunction(() => window.__bench.drawn > 0, null, { timeout: 15_000 });
    const { lastKey, drawn } = await page.evaluate(() => window.__bench);
    const bare = await page.evaluate(async (q) => {
      const t = performance.now();
      await window.__quarnTest.invoke('modrinth_search', {
        params: { query: q, projectType: 'mod', categories: [], sort: 'relevance', offset: 0, limit: 24 },
      });
      return performance.now() - t;
    }, query);
    if (i === 0) continue; // the first fills the caches
    pageMs.push(drawn - (lastKey + 300));
    bareMs.push(bare);
  }
  const page50 = median(pageMs);
  const bare50 = median(bareMs);
  console.log(
    `discover search (Chromium): debounced key to 24 cards median ${page50.toFixed(0)} ms, bare ` +
      `modrinth_search ${bare50.toFixed(0)} ms; the page adds ${(page50 - bare50).toFixed(0)} ms (goal: under 100 ms)`,
  );
  failed = !(page50 - bare50 < 100);
});
await closeBrowser();
process.exit(failed ? 2 : 0);
