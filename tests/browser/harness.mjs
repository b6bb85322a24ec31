// What every browser test shares: the loopback UI bridge on a data folder of
// the test's own, the fake outside services, Debian's Chromium driven by
// playwright-core, the page's policy violations and errors, and screenshots.

import { spawn } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { pathToFileURL } from 'node:url';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the tests run under CTest)`);
  return value;
}

const { chromium } = await import(
  pathToFileURL(join(required('QUARN_WEB_DIR'), 'node_modules', 'playwright-core', 'index.mjs')).href
);

// Starts a program that prints one JSON line when it is ready and ends when
// its input closes.
async function startReporter(command, args, env, logFile) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'pipe'] });
  const log = [];
  child.stderr.on('data', (d) => log.push(String(d)));
  const lines = createInterface({ input: child.stdout });
  const first = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${command} did not start: ${log.join('')}`)), 60_000);
    lines.once('line', (line) => (clearTimeout(timer), resolve(line)));
    child.once('exit', (code) => reject(new Error(`${command} ended with ${code}: ${log.join('')}`)));
  });
  // A line that answers an order goes to the first one waiting for it.
  const waiting = [];
  lines.on('line', (line) => {
    log.push(line + '\n');
    waiting.shift()?.(line);
  });
  return {
    facts: JSON.parse(first),
    pid: child.pid,
    log: () => log.join(''),
    send: (order) => child.stdin.write(JSON.stringify(order) + '\n'),
    ask: (order) =>
      new Promise((resolve) => {
        waiting.push((line) => resolve(JSON.parse(line)));
        child.stdin.write(JSON.stringify(order) + '\n');
      }),
    stop: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null) return resolve(child.exitCode);
        child.once('exit', (code) => {
          if (logFile) writeFileSync(logFile, log.join(''));
          resolve(code);
        });
        child.stdin.end();
        setTimeout(() => child.kill('SIGKILL'), 10_000).unref();
      }),
  };
}

// The fake sign-in parties and the game mirror, with the endpoints file that
// points the bridge at them.
export async function startServices(dir) {
  const services = await startReporter(required('QUARN_TEST_SERVICES'), [], {});
  const endpointsFile = join(dir, 'endpoints.json');
  writeFileSync(endpointsFile, JSON.stringify(services.facts.endpoints));
  // The same with the update server as the update feed.
  const updateEndpointsFile = join(dir, 'endpoints-updates.json');
  writeFileSync(
    updateEndpointsFile,
    JSON.stringify({ ...services.facts.endpoints, updates: services.facts.updates.endpoint }),
  );
  // The loopback game servers as the featured table, so that no test pings
  // the real featured hosts.
  const featuredServersFile = join(dir, 'featured-servers.json');
  writeFileSync(featuredServersFile, JSON.stringify(services.facts.servers.featured));
  return {
    ...services.facts,
    endpointsFile,
    updateEndpointsFile,
    featuredServersFile,
    // How many pings each answering game server has taken: {answering, busy}.
    mcConnections: () => services.ask({ mcConnections: true }),
    // Starts `count` more answering game servers, each waiting `delayMs`
    // before its status; resolves to their "127.0.0.1:PORT" addresses.
    startMcServers: async (count, delayMs = 0) =>
      (await services.ask({ startMcServers: count, delayMs })).addresses,
    // Modrinth holds each answer under this API path back this long.
    modrinthDelay: (prefix, millis) => services.send({ modrinthDelay: prefix, millis }),
    stop: services.stop,
    // The pending sign-in goes through: Microsoft says yes.
    approveSignIn: () => services.send({ approveSignIn: true }),
    // The mirror holds each answer under `prefix` back this long.
    delay: (prefix, millis) => services.send({ delay: prefix, millis }),
    // Any other order of quarn-test-services (the skin side's, for one).
    order: (o) => services.send(o),
    // How the update server serves the program: {tampered, declareLength, hold}.
    updateServing: (serving) => services.send({ updateServing: serving }),
  };
}

// A temporary home: the app data folder is <home>/app.quarn.launcher.
export function makeHome() {
  const home = mkdtempSync(join(tmpdir(), 'quarn-browser-'));
  return {
    home,
    data: join(home, 'app.quarn.launcher'),
    seed(name, value) {
      mkdirSync(join(home, 'app.quarn.launcher'), { recursive: true });
      writeFileSync(join(home, 'app.quarn.launcher', name), JSON.stringify(value, null, 2));
    },
    remove: () => rmSync(home, { recursive: true, force: true }),
  };
}

// With `ownCopy` the bridge runs from a copy in the home, so an update it
// installs replaces that copy and never the build's; `updatePubkey` is the
// key such an update is signed with.
// `env` adds to the bridge's environment (HOME and XDG_* for the importer's
// scan, QUARN_TEST_COPY_PAUSE_MS to slow an import's copy down).
export async function startBridge(
  home,
  { endpointsFile, caFile, updatePubkey, featuredServersFile, ownCopy = false, env = {} } = {},
) {
  const args = ['--data-home', home.home, '--credentials', 'memory'];
  if (endpointsFile) args.push('--endpoints', endpointsFile);
  if (featuredServersFile) args.push('--featured-servers', featuredServersFile);
  // The services' TLS host is trusted through its own authority.
  if (caFile) args.push('--ca-file', caFile);
  if (updatePubkey) args.push('--update-pubkey', updatePubkey);
  let program = required('QUARN_UI_BRIDGE');
  if (ownCopy) {
    const copy = join(home.home, 'quarn-ui-bridge');
    copyFileSync(program, copy);
    chmodSync(copy, 0o755);
    program = copy;
  }
  const bridge = await startReporter(program, args, env, join(home.home, 'bridge.log'));
  const { origin, token } = bridge.facts;
  // The bridge's own record of what the page asked for, read with its token.
  const record = async (what) => {
    const r = await fetch(`${origin}/__bridge/${what}`, { headers: { Cookie: `quarn_bridge=${token}` } });
    return r.json();
  };
  return {
    origin,
    token,
    program,
    args,
    pid: bridge.pid,
    url: `${origin}/?token=${token}`,
    log: bridge.log,
    stop: bridge.stop,
    opened: () => record('opened'),
    calls: () => record('calls'),
    // What the next file dialogs answer: the paths, or null to cancel.
    answerDialogs: async (paths) => {
      const r = await fetch(`${origin}/__bridge/dialog`, {
        method: 'POST',
        headers: { Cookie: `quarn_bridge=${token}` },
        body: JSON.stringify(paths === null ? null : { paths }),
      });
      if (!r.ok) throw new Error(`the bridge refused the dialog answer (${r.status})`);
    },
  };
}

let browser;
async function sharedBrowser() {
  browser ??= await chromium.launch({
    executablePath: process.env.QUARN_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
  });
  return browser;
}

export async function closeBrowser() {
  await browser?.close();
  browser = undefined;
}

// A page of the app in a fresh browser profile, at the window's size. Every
// policy violation and page error is kept for the test to check.
// `initScript` runs in the page before the app, as a view without some
// facility would be. `clock` installs Playwright's clock before the page
// loads (true, or its options).
export async function openApp(bridge, { initScript, clock } = {}) {
  const context = await (await sharedBrowser()).newContext({ viewport: { width: 1320, height: 820 } });
  if (initScript) await context.addInitScript(initScript);
  await context.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) =>
      window.__violations.push(`${e.effectiveDirective} ${e.blockedURI} ${e.sourceFile}:${e.lineNumber}`),
    );
  });
  // The test catalogue's icons, on Modrinth's CDN: a one-colour square each,
  // "{hue}.svg" or the grey "plain.svg"; "missing.svg" is not there.
  await context.route('https://cdn.modrinth.com/test-icons/*.svg', (route) => {
    const name = new URL(route.request().url()).pathname.split('/').pop().replace('.svg', '');
    if (name === 'missing') return route.fulfill({ status: 404, body: '' });
    const fill = /^\d+$/.test(name) ? `hsl(${name},60%,55%)` : '#778';
    return route.fulfill({
      contentType: 'image/svg+xml',
      body: `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><rect width="8" height="8" fill="${fill}"/></svg>`,
    });
  });
  const page = await context.newPage();
  // A software-drawn page on a busy 2-core machine can take longer than
  // Playwright's 30 s over one action.
  page.setDefaultTimeout(60_000);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e?.stack ?? e)));
  if (clock) await page.clock.install(clock === true ? {} : clock);
  await page.goto(bridge.url);
  return {
    page,
    context,
    errors,
    violations: () => page.evaluate(() => window.__violations),
    invoke: (cmd, args = {}) => page.evaluate(([c, a]) => window.__quarnTest.invoke(c, a), [cmd, args]),
    close: () => context.close(),
  };
}

// A picture of the page once it holds still (with `still: false`, as it is).
export async function screenshot(page, name, { still = true } = {}) {
  const dir = required('QUARN_SCREENSHOTS');
  mkdirSync(dir, { recursive: true });
  if (still) await stillPage(page);
  // A screenshot waits for a frame; on a busy 2-core machine running other
  // browsers that can take longer than an action's usual 30 s.
  await page.screenshot({ path: join(dir, `${name}.png`), timeout: 120_000 });
}

// Resolves once a frame passes in which the page changed nothing: no node,
// attribute or text changed since the frame before, no finite animation
// runs (the endless ones, spinners and the drifting background, never end),
// and the fonts and the pictures in view have loaded. The springs and fades
// of a page just opened, a dialog or a menu have all come to rest then.
export async function stillPage(page, timeout = 120_000) {
  const still = page.evaluate(
    () =>
      new Promise((resolve) => {
        let changed = true;
        const changes = new MutationObserver(() => (changed = true));
        changes.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
        const moving = () =>
          document
            .getAnimations()
            .some((a) => a.playState === 'running' && a.effect?.getComputedTiming().endTime !== Infinity);
        const inView = (e) => {
          const r = e.getBoundingClientRect();
          return r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth && r.width > 0;
        };
        const loading = () =>
          document.fonts.status !== 'loaded' || [...document.images].some((img) => !img.complete && inView(img));
        const frame = () => {
          if (!changed && !moving() && !loading()) {
            changes.disconnect();
            resolve();
            return;
          }
          changed = false;
          requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      }),
  );
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`the page did not hold still within ${timeout} ms`)), timeout);
  });
  try {
    await Promise.race([still, late]);
  } finally {
    clearTimeout(timer);
  }
}

// Waits `ms` on the page's own timers. The page's timers fire in the order
// they fall due, so every one it set before with a shorter delay (a debounce,
// a retry) has fired by then, however long a busy machine stalls the page:
// the wait a check of "nothing more happens" stands on.
export function pageTimers(page, ms) {
  return page.evaluate((t) => new Promise((resolve) => setTimeout(resolve, t)), ms);
}

// Resolves once the page has drawn two more frames: whatever a reply or an
// event handled before has rendered by then.
export function nextFrames(page) {
  return page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve()))),
  );
}

// Polls `check` until it holds; `what` names it when it never does. The
// bound is a backstop for a fault, generous for a busy machine.
export async function until(check, what, timeout = 60_000) {
  const end = Date.now() + timeout;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// How many calls of `cmd` the bridge has taken (counted as they arrive).
export const callsOf = async (bridge, cmd) => (await bridge.calls()).filter((c) => c === cmd).length;

// A page of the main navigation, once it is the one shown: the page it
// replaces has left, so the next visit elsewhere mounts a page of its own
// (one clicked while the last still fades out would bring that one back).
export async function goTo(page, name) {
  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name, exact: true }).click();
  await page.locator(`main.main > [data-page="${name.toLowerCase()}"]`).waitFor({ timeout: 60_000 });
}

// The frame's activity button, whatever it reads: "Downloads" while nothing
// runs, "N in progress" while tasks do.
export const activityButton = (page) => page.getByRole('button', { name: /^(Downloads|\d+ in progress)$/ });

// The fixtures a test seeds into the data folder.
export const steve = {
  uuid: '069a79f444e94726a5befca90e38aaf5',
  name: 'Steve',
  addedAt: 1_700_000_000_000,
  skinUrl: null,
  skinVariant: null,
};

// One whole run: a fresh home seeded by `seed`, the fake services, the
// bridge pointed at them, and the app open in the browser. `options.updates`
// points the update feed at the update server and runs the bridge from its
// own copy with that server's key;
// `options.clock` is openApp's; `options.env(home)` gives startBridge's env.
export async function startRun(seed, options = {}) {
  const home = makeHome();
  seed?.(home);
  const services = await startServices(home.home);
  const bridge = await startBridge(home, {
    ...(options.updates
      ? { endpointsFile: services.updateEndpointsFile, updatePubkey: services.updates.pubkey, ownCopy: true }
      : { endpointsFile: services.endpointsFile }),
    caFile: services.caFile,
    featuredServersFile: services.featuredServersFile,
    env: options.env?.(home) ?? {},
  });
  const app = await openApp(bridge, { clock: options.clock });
  return {
    home,
    services,
    bridge,
    app,
    page: app.page,
    // No policy violation and no page error since the page opened.
    async assertClean(assert) {
      assert.deepEqual(await app.violations(), []);
      assert.deepEqual(app.errors, []);
    },
    async end() {
      await app.close();
      await bridge.stop();
      await services.stop();
      home.remove();
    },
  };
}

// Runs `body` on a fresh run and always ends it; a failure leaves a picture
// of the page as it was (<name>-failure.png).
export async function withRun(name, seed, body, options = {}) {
  const run = await startRun(seed, options);
  try {
    await body(run);
  } catch (e) {
    await screenshot(run.page, `${name}-failure`, { still: false }).catch(() => {});
    e.message += `\n--- bridge log ---\n${run.bridge.log().slice(-4000)}`;
    throw e;
  } finally {
    await run.end();
  }
}

// Signs the player in through the loopback services, as the sign-in dialog
// would, and waits until the page shows the account.
export async function signIn(run) {
  await run.app.invoke('begin_sign_in');
  run.services.approveSignIn();
  await run.page.getByRole('button', { name: /^Account: / }).waitFor();
}

// Memory records in the memories folder (<home>/app.quarn.launcher/memories),
// each with its files: `media[id]` may give `jpg` and `thumb` bytes and a
// `clip` file to copy.
export function seedMemories(home, memories, media = {}) {
  const folder = join(home.data, 'memories');
  mkdirSync(folder, { recursive: true });
  for (const m of memories) {
    writeFileSync(join(folder, `${m.id}.json`), JSON.stringify(m, null, 2));
    const files = media[m.id] ?? {};
    if (files.jpg) writeFileSync(join(folder, `${m.id}.jpg`), files.jpg);
    if (files.thumb) writeFileSync(join(folder, `${m.id}.thumb.jpg`), files.thumb);
    if (files.clip) copyFileSync(files.clip, join(folder, `${m.id}.mp4`));
  }
  return folder;
}

// The importer's launcher fixtures laid out by quarn-test-services under
// `dir` (a HOME with its default XDG folders); resolves once they are there.
export async function layOutLaunchers(services, dir) {
  mkdirSync(dir, { recursive: true });
  services.order({ layOutLaunchers: dir });
  await until(() => existsSync(join(dir, '.launchers-ready')), 'the launcher fixtures to be laid out');
}

// A fake window file drop: the shell's enter, then the drop of `paths`.
export async function dropFiles(run, paths) {
  const position = { x: 400, y: 400 };
  await run.app.invoke('test_emit', {
    event: 'window://file-drop',
    payloads: [
      { type: 'enter', paths, position },
      { type: 'drop', paths, position },
    ],
  });
}

// Every command the page sends from now on, with its arguments, in order,
// written down in the page itself as the call leaves and as its answer is
// handed back: so a check reads the page's own order of events, which the
// bridge's record (names only, as they arrive) does not give. A page loaded
// later keeps a record of its own from its start.
export async function recordCommands(page) {
  const install = () => {
    if (window.__sent) return;
    window.__sent = [];
    const send = window.fetch.bind(window);
    window.fetch = async (input, init) => {
      let call = null;
      try {
        if (input === '/ipc' && typeof init?.body === 'string') call = JSON.parse(init.body);
      } catch {}
      if (!call) return send(input, init);
      const entry = { cmd: call.cmd, args: call.args ?? {}, at: Date.now(), answered: null };
      window.__sent.push(entry);
      try {
        const reply = await send(input, init);
        await reply.clone().text();
        return reply;
      } finally {
        entry.answered = Date.now();
      }
    };
  };
  await page.addInitScript(install);
  await page.evaluate(install);
  const all = () => page.evaluate(() => window.__sent);
  const of = async (cmd) => (await all()).filter((c) => c.cmd === cmd);
  return {
    all,
    // The arguments of each call of `cmd`.
    of: async (cmd) => (await of(cmd)).map((c) => c.args),
    // When the n-th call of `cmd` left the page (the page's Date.now()).
    at: async (cmd, n) => (await of(cmd))[n]?.at,
    // Waits until the page has sent `count` calls of `cmd` (and, with
    // `answered`, has their answers in hand); resolves to their records.
    waitFor: async (cmd, { count = 1, answered = false, timeout = 60_000 } = {}) => {
      await page.waitForFunction(
        ([c, n, a]) => {
          const calls = window.__sent.filter((s) => s.cmd === c);
          return calls.length >= n && (!a || calls.slice(0, n).every((s) => s.answered !== null));
        },
        [cmd, count, answered],
        { timeout, polling: 50 },
      );
      return of(cmd);
    },
  };
}

// Colour pairs of the design's own that fall short of the contrast axe asks
// for, kept as they are: the faint text (--text-3) on the page's ground
// (--bg), and white on the default accent (#7c9cff), which the accent's
// contrast rule gives white text.
export const knownContrast = [
  { what: '--text-3 on --bg (3.63 : 1)', fg: '#646873', bg: '#05060b' },
  { what: 'white on the default accent (2.6 : 1)', fg: '#ffffff', bg: '#7c9cff' },
];

// The rules whose every finding is a fault here, whatever its impact: a
// name that doesn't hold the visible label, and headings that skip a level.
const alwaysFaults = new Set(['label-content-name-mismatch', 'heading-order']);

// What axe-core finds wrong with the page as it is: every critical or
// serious violation (and every one of `alwaysFaults`), but the known colour
// pairs, as "rule: target (impact)" lines.
export async function accessibilityFaults(page) {
  if (!(await page.evaluate(() => 'axe' in window))) {
    const source = readFileSync(join(required('QUARN_WEB_DIR'), 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
    // Evaluated by the driver, which the page's policy does not govern.
    await page.evaluate(source);
  }
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, {
      resultTypes: ['violations'],
      rules: { 'label-content-name-mismatch': { enabled: true } },
    });
    return result.violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      nodes: v.nodes.map((n) => ({ target: n.target.join(' '), impact: n.impact, data: n.any[0]?.data ?? null })),
    }));
  });
  const known = (v, n) =>
    v.id === 'color-contrast' && knownContrast.some((k) => n.data?.fgColor === k.fg && n.data?.bgColor === k.bg);
  const faults = [];
  for (const v of violations)
    for (const n of v.nodes) {
      const impact = n.impact ?? v.impact;
      if (!alwaysFaults.has(v.id) && impact !== 'critical' && impact !== 'serious') continue;
      if (known(v, n)) continue;
      const colours = n.data?.fgColor ? ` ${n.data.fgColor} on ${n.data.bgColor} at ${n.data.contrastRatio}` : '';
      faults.push(`${v.id}: ${n.target} (${impact})${colours}`);
    }
  return faults;
}

// The instance record the router holds now.
export const instanceOf = (run, id) => run.app.invoke('get_instance', { id });
