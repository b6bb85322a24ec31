import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

// Names, titles, problems, notes and log lines come from files and peers the
// player does not control: the page shows them as text and never parses
// anything as markup.
const MARKUP_DOORS = /\b(dangerouslySetInnerHTML|innerHTML|outerHTML|insertAdjacentHTML)\b/;

describe('the web sources', () => {
  it('never hand text to the HTML parser', () => {
    const here = import.meta.dirname;
    const sources = readdirSync(here, { recursive: true, encoding: 'utf8' }).filter(
      (f) => /\.(ts|tsx)$/.test(f) && !/\.test\.tsx?$/.test(f),
    );
    expect(sources.length).toBeGreaterThan(50);
    const offenders = sources.filter((f) => MARKUP_DOORS.test(readFileSync(join(here, f), 'utf8')));
    expect(offenders).toEqual([]);
  });
});
