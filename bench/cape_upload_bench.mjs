// The cape designer in Chromium (with its own animation decoder), through
// the loopback UI bridge: prepareCapeUpload of a 120-frame 480 × 270 GIF,
// against one PNG encode of the strip it makes, in the same page. Run by
// bench/run_cape_bench.sh.

import { closeBrowser, withRun } from '../tests/browser/harness.mjs';

const runs = Number(process.argv[2] ?? 5);
let failed = false;
await withRun('cape-bench', null, async (run) => {
  const result = await run.page.evaluate(
    (n) => window.__quarnTest.capeBench().then((m) => m.runCapeBench(n)),
    runs + 1,
  );
  const sorted = (key) => result.slice(1).map((r) => r[key]).sort((a, b) => a - b);
  const prepare = sorted('prepareMs');
  const base = sorted('baselineMs');
  const median = prepare[Math.floor(prepare.length / 2)];
  const encode = base[Math.floor(base.length / 2)];
  console.log(
    `cape upload (Chromium): best ${prepare[0].toFixed(0)} ms, median ${median.toFixed(0)} ms, ` +
      `${result[1].frames} frames, ${(result[1].pngBytes / 1024).toFixed(0)} KB; one strip encode ` +
      `${encode.toFixed(0)} ms; ${(median / encode).toFixed(1)}x the encode (goal: under 3000 ms and 8x)`,
  );
  failed = !(median < 3000 && median <= 8 * encode);
});
await closeBrowser();
process.exit(failed ? 2 : 0);
