import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, sep } from 'node:path';
import { describe, expect, it } from 'vitest';

const here = import.meta.dirname;
const src = join(here, '..');
const sheet = (name: string) => readFileSync(join(here, name), 'utf8');
const sheetsIn = (dir: string) =>
  readdirSync(dir, { recursive: true, encoding: 'utf8' })
    .filter((f) => f.endsWith('.css'))
    .map((f) => f.split(sep).join('/'));
// The global sheet's paths from here, screens/ included.
const sheetPaths = sheetsIn(here);
// Every sheet of the page: the global ones and those beside their screens.
const allSheets = sheetsIn(src);
const allCss = allSheets.map((f) => readFileSync(join(src, f), 'utf8')).join('\n');

function block(css: string, selector: string): string {
  const at = css.indexOf(`${selector} {`);
  if (at < 0) throw new Error(`no block for ${selector}`);
  return css.slice(at, css.indexOf('}', at));
}

const names = (body: string) => new Set([...body.matchAll(/(--[a-z0-9-]+):/g)].map((m) => m[1]));

describe('the global sheet', () => {
  it('imports every other sheet', () => {
    const imported = [...sheet('index.css').matchAll(/@import '\.\/([^']+)';/g)].map((m) => m[1]);
    expect(imported.sort()).toEqual(sheetPaths.filter((f) => f !== 'index.css').sort());
  });

  it('leaves every screen sheet to a module beside it', () => {
    const own = allSheets.filter((f) => !f.startsWith('styles/'));
    expect(own.length).toBeGreaterThan(10);
    const unloaded = own.filter((f) => {
      const dir = join(src, dirname(f));
      const name = f.slice(f.lastIndexOf('/') + 1);
      return !readdirSync(dir)
        .filter((m) => /\.tsx?$/.test(m) && !m.includes('.test.'))
        .some((m) => readFileSync(join(dir, m), 'utf8').includes(`import './${name}';`));
    });
    expect(unloaded).toEqual([]);
  });
});

describe('themes', () => {
  it('gives the light theme a value for every dark theme token', () => {
    const tokens = sheet('tokens.css');
    const dark = names(block(tokens, ":root[data-theme='dark']"));
    const light = names(block(tokens, ":root[data-theme='light']"));
    expect(dark.size).toBeGreaterThan(20);
    expect([...dark].filter((t) => !light.has(t))).toEqual([]);
  });

  it('defines every custom property the sheets read', () => {
    const defined = names(allCss);
    // Set on the fly by the scripts or by inline styles.
    for (const runtime of ['--px', '--py', '--depth', '--pct', '--lines']) defined.add(runtime);
    const used = new Set([...allCss.matchAll(/var\((--[a-z0-9-]+)/g)].map((m) => m[1]));
    expect([...used].filter((t) => !defined.has(t))).toEqual([]);
  });
});

describe('font sizes', () => {
  // Where a size is written, file:line and the declaration.
  const found = (file: string, pattern: RegExp) =>
    readFileSync(join(src, file), 'utf8')
      .split('\n')
      .flatMap((line, i) => (pattern.test(line) ? [`${file}:${i + 1}: ${line.trim()}`] : []));

  it('come from the tokens sheet, in the sheets and in inline styles', () => {
    const scripts = readdirSync(src, { recursive: true, encoding: 'utf8' })
      .map((f) => f.split(sep).join('/'))
      .filter((f) => /\.tsx?$/.test(f) && !f.includes('.test.'));
    const literal = [
      ...allSheets.filter((f) => f !== 'styles/tokens.css').flatMap((f) => found(f, /\bfont(-size)?:[^;]*\d(\.\d+)?px/)),
      ...scripts.flatMap((f) => found(f, /\bfontSize:\s*['"]?\d/)),
    ];
    expect(literal).toEqual([]);
  });
});

// A lazily loaded page's sheet stays for the rest of the run: whatever it
// names the same as another screen restyles that screen too.
describe('the screens\' sheets', () => {
  const rulesOf = (css: string) => [...css.replace(/\/\*[\s\S]*?\*\//g, '').matchAll(/([^{}]+)\{/g)].map((m) => m[1]);

  it('give each class that leads a rule one screen', () => {
    const owners = new Map<string, Set<string>>();
    for (const f of allSheets.filter((p) => !p.startsWith('styles/'))) {
      const css = readFileSync(join(src, f), 'utf8');
      for (const selector of rulesOf(css).flatMap((r) => r.split(','))) {
        const lead = /^\s*(?::root(?:\[[^\]]*\])*\s+)?\.([a-zA-Z][\w-]*)/.exec(selector)?.[1];
        if (lead) owners.set(lead, (owners.get(lead) ?? new Set()).add(f));
      }
    }
    const shared = [...owners].filter(([, files]) => files.size > 1).map(([c, files]) => `${c}: ${[...files].join(', ')}`);
    expect(shared).toEqual([]);
  });

  it('give every keyframes name one definition', () => {
    const names = [...allCss.matchAll(/@keyframes\s+([\w-]+)/g)].map((m) => m[1]);
    expect(names.filter((n, i) => names.indexOf(n) !== i)).toEqual([]);
  });
});

describe('the control kit and its sheet', () => {
  it('styles every class the controls set', () => {
    const dir = join(here, '..', 'controls');
    const source = readdirSync(dir)
      .filter((f) => f.endsWith('.tsx') && !f.includes('.test.'))
      .map((f) => readFileSync(join(dir, f), 'utf8'))
      .join('\n');
    // Classes built from props ('btn--' + variant and the like).
    const built = ['btn--primary', 'btn--ghost', 'btn--danger', 'btn--sm', 'btn--lg', 'modal--wide', 'modal--xl',
      'modal-icon--danger', 'modal-icon--warning', 'notice--warning', 'notice--danger', 'notice--success',
      'toast--success', 'toast--error', 'toast--warning', 'field-input--lg', 'select-trigger--sm', 'icon-btn--sm',
      'progress--indeterminate', 'progress--thin', 'menu-item--danger', 'field--stack', 'segmented--sm'];
    const literal = ['btn', 'btn-spinner', 'icon-btn', 'progress', 'progress-fill', 'progress-ring', 'spinner',
      'skeleton', 'empty', 'empty-icon', 'notice', 'tabs', 'tab-count', 'tab-indicator', 'modal-scrim', 'modal',
      'modal-head', 'modal-body', 'modal-foot', 'modal-icon', 'popover', 'menu-item', 'menu-sep', 'menu-label',
      'menu-check', 'toggle', 'toggle-knob', 'slider', 'slider-row', 'slider-value', 'segmented', 'segmented-pill',
      'field-input', 'select-trigger', 'field', 'field-text', 'field-label', 'field-desc', 'field-control', 'toasts',
      'toast', 'toast-icon', 'toast-title', 'toast-body', 'toast-action', 'instance-icon', 'player-head',
      'skin-figure', 'brand-mark', 'glass'];
    const missing = [...built, ...literal].filter((c) => !new RegExp(`\\.${c}(?![a-z0-9-])`).test(allCss));
    expect(missing).toEqual([]);
    for (const c of literal) expect(source.includes(c), c).toBe(true);
  });
});
