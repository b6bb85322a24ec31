import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

const here = import.meta.dirname;
const sheet = (name: string) => readFileSync(join(here, name), 'utf8');
// Paths from here, screens/ included.
const sheetPaths = readdirSync(here, { recursive: true, encoding: 'utf8' }).filter((f) => f.endsWith('.css'));
const allCss = sheetPaths.map(sheet).join('\n');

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
    for (const runtime of ['--px', '--py', '--depth', '--pct']) defined.add(runtime);
    const used = new Set([...allCss.matchAll(/var\((--[a-z0-9-]+)/g)].map((m) => m[1]));
    expect([...used].filter((t) => !defined.has(t))).toEqual([]);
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
