// The Servers page in Chromium through the loopback UI bridge: 30 visible
// servers (loopback game servers that answer after 150 ms), measured from
// opening the page until every card shows its status, against the slowest
// single ping_server of them through the same bridge in the same run. Run by
// bench/run_ui_bench.sh.

import { closeBrowser, withRun } from '../tests/browser/harness.mjs';

const count = 30;
let failed = false;
await withRun('servers-bench', null, async (run) => {
  const { page } = run;
  const addresses = await run.services.startMcServers(count, 150);
  for (const [i, address] of addresses.entries())
    await run.app.invoke('add_server', { name: `Bench ${i + 1}`, address });
  for (const id of ['alpha', 'busy', 'down']) await run.app.invoke('set_server_hidden', { id, hidden: true });

  const single = [];
  for (const address of addresses) {
    single.push(
      await page.evaluate(async (a) => {
        const t = performance.now();
        await window.__quarnTest.invoke('ping_server', { address: a });
        return performance.now() - t;
      }, address),
    );
  }
  const slowest = Math.max(...single);
  const parallelMs = await page.evaluate(async (list) => {
    const t = performance.now();
    await Promise.all(list.map((a) => window.__quarnTest.invoke('ping_server', { address: a })));
    return performance.now() - t;
  }, addresses);
  console.log(`(all ${count} ping_server calls at once straight through the bridge: ${parallelMs.toFixed(0)} ms)`);

  const [pageMs, cardsMs] = await page.evaluate(async (n) => {
    const t = performance.now();
    const nav = document.querySelector('nav[aria-label="Main"]');
    [...nav.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Servers').click();
    return new Promise((resolve) => {
      let cards = 0;
      const check = () => {
        if (!cards && document.querySelectorAll('.server-card').length >= n) cards = performance.now() - t;
        const done = [...document.querySelectorAll('.server-card')].filter(
          (c) => c.querySelector('.players-pill') || c.classList.contains('server-card--offline'),
        ).length;
        if (done >= n) resolve([performance.now() - t, cards]);
        else requestAnimationFrame(check);
      };
      check();
    });
  }, count);
  const pings = (await run.bridge.calls()).filter((c) => c === 'ping_server').length - 2 * count;
  console.log(`(${pings} ping_server calls from the page; ${count} cards drawn after ${cardsMs.toFixed(0)} ms)`);
  console.log(
    `servers page (Chromium): ${count} cards with their status in ${pageMs.toFixed(0)} ms; the slowest ` +
      `single ping ${slowest.toFixed(0)} ms; ${(pageMs / slowest).toFixed(2)}x (goal: within 1.2x)`,
  );
  failed = !(pageMs <= 1.2 * slowest);
});
await closeBrowser();
process.exit(failed ? 2 : 0);
