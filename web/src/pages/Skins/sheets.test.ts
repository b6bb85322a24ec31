import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

// The pages' own sheets read only custom properties that
// the global sheets or their own rules define, or that the pages set inline.
const styles = join(import.meta.dirname, '..', '..', 'styles');
const global = readdirSync(styles, { recursive: true, encoding: 'utf8' })
  .filter((f) => f.endsWith('.css'))
  .map((f) => readFileSync(join(styles, f), 'utf8'))
  .join('\n');
const names = (css: string, pattern: RegExp) => new Set([...css.matchAll(pattern)].map((m) => m[1]));

describe.each([
  ['Skins', 'skins.css'],
  ['Memories', 'memories.css'],
  ['Library', 'library.css'],
  ['Instance', 'instance.css'],
])('the %s sheet', (page, file) => {
  it('defines every custom property it reads', () => {
    const own = readFileSync(join(import.meta.dirname, '..', page, file), 'utf8');
    const defined = names(global + own, /(--[a-z0-9-]+):/g);
    defined.add('--cat'); // set on each memory card, chip and viewer
    defined.add('--lines'); // set on each block of log lines
    const used = names(own, /var\((--[a-z0-9-]+)/g);
    expect([...used].filter((t) => !defined.has(t))).toEqual([]);
  });
});
