// The import-direction check of the web UI: every relative import in web/src
// points down the table of layers in web/layers.txt or stays in its own
// folder, and no files import each other in a circle.

import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, normalize, relative, sep } from 'node:path';

// The table: one layer per line, lowest first; folders (relative to src/)
// or top-level files, several on a line for one layer whose members may not
// import each other.
export function readTable(file) {
  const table = [];
  let layer = 0;
  for (const raw of readFileSync(file, 'utf8').split('\n')) {
    const line = raw.trim();
    if (line === '' || line.startsWith('#')) continue;
    for (const entry of line.split(/\s+/)) table.push({ entry, layer });
    layer++;
  }
  return table;
}

// The entry a path (relative to src/, with forward slashes) belongs to: the
// longest folder that holds it, or the file itself.
export function entryOf(table, path) {
  let best = null;
  for (const e of table) {
    const holds = path === e.entry || path.startsWith(e.entry + '/');
    if (holds && (!best || e.entry.length > best.entry.length)) best = e;
  }
  return best;
}

const SOURCE = /\.(ts|tsx|css)$/;
// Static imports and re-exports, side-effect imports, lazy imports, the test
// runner's module stand-ins, and sheets importing sheets.
const IMPORT =
  /(?:\bfrom\s*|\bimport\s*\(\s*|^\s*import\s+|\bvi\.(?:mock|importActual|doMock)\s*\(\s*|@import\s+(?:url\(\s*)?)(['"])(\.{1,2}\/[^'"]*)\1/gm;

function sourcesOf(src) {
  return readdirSync(src, { recursive: true, encoding: 'utf8' })
    .map((f) => f.split(sep).join('/'))
    .filter((f) => SOURCE.test(f) && statSync(join(src, f)).isFile())
    .sort();
}

// The file a relative specifier names, as the bundler finds it; null when
// there is none.
function resolve(src, from, spec) {
  const base = normalize(join(dirname(join(src, from)), spec));
  const tries = [base, `${base}.ts`, `${base}.tsx`, `${base}.d.ts`, join(base, 'index.ts'), join(base, 'index.tsx')];
  const found = tries.find((p) => existsSync(p) && statSync(p).isFile());
  return found ? relative(src, found).split(sep).join('/') : null;
}

const lineAt = (text, index) => text.slice(0, index).split('\n').length;

// One line per import that breaks the table or closes a circle: "file:line: why".
export function checkLayers(src, tableFile) {
  const table = readTable(tableFile);
  if (table.length === 0) return [`${tableFile}: no layers`];
  const faults = [];
  const graph = new Map();
  for (const file of sourcesOf(src)) {
    const from = entryOf(table, file);
    if (!from) {
      faults.push(`${file}: in no layer of layers.txt`);
      continue;
    }
    const text = readFileSync(join(src, file), 'utf8');
    const targets = [];
    graph.set(file, targets);
    for (const m of text.matchAll(IMPORT)) {
      const spec = m[2];
      const at = `${file}:${lineAt(text, m.index)}: imports "${spec}"`;
      const target = resolve(src, file, spec);
      if (target === null || target.startsWith('../')) {
        faults.push(`${at}, which is no file of src`);
        continue;
      }
      targets.push({ target, at });
      const to = entryOf(table, target);
      if (!to) faults.push(`${at}, which is in no layer`);
      else if (to.entry !== from.entry && to.layer >= from.layer)
        faults.push(`${at}${to.layer > from.layer ? ' from a higher layer' : ' sideways'} (${to.entry} from ${from.entry})`);
    }
  }
  return [...faults, ...circles(graph)];
}

// Files that import each other, directly or round a longer circle: one
// fault per circle, named by its first import.
function circles(graph) {
  const faults = [];
  const state = new Map(); // file -> 'open' while on the path, 'done' after
  const path = [];
  const visit = (file) => {
    state.set(file, 'open');
    for (const edge of graph.get(file) ?? []) {
      if (!graph.has(edge.target)) continue;
      const seen = state.get(edge.target);
      if (seen === 'open') {
        const start = path.findIndex((e) => e.from === edge.target);
        const round = [...path.slice(start === -1 ? path.length : start).map((e) => e.from), file, edge.target];
        faults.push(`${edge.at}, which closes a circle: ${round.join(' -> ')}`);
      } else if (seen === undefined) {
        path.push({ from: file });
        visit(edge.target);
        path.pop();
      }
    }
    state.set(file, 'done');
  };
  for (const file of [...graph.keys()].sort()) if (!state.has(file)) visit(file);
  return faults;
}
