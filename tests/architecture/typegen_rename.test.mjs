// The page's types come from the native side (web/src/store/types/generated.ts,
// written by quarn-typegen from the field tables, each command's body's
// argument record and reply type, and the type each event is bound to): the
// web sources type-check against them as written, and a change on the native
// side fails the check where the page uses it. Each change is planted in
// memory, in a program the compiler builds again from the first, so no file
// is copied or changed.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { it } from 'node:test';
import { fileURLToPath } from 'node:url';

const web = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', 'web');
const ts = createRequire(join(web, 'package.json'))('typescript');
const generated = join(web, 'src', 'store', 'types', 'generated.ts');

function project() {
  const file = join(web, 'tsconfig.json');
  const config = ts.getParsedCommandLineOfConfigFile(file, {}, { ...ts.sys, onUnRecoverableConfigFileDiagnostic: () => {} });
  return { files: config.fileNames, options: config.options };
}

// The errors of a program, as "file: text" with the file relative to web/src.
function errors(program) {
  return ts.getPreEmitDiagnostics(program).map((d) => {
    const where = d.file ? d.file.fileName.slice(join(web, 'src').length + 1) : '(options)';
    return `${where}: ${ts.flattenDiagnosticMessageText(d.messageText, ' ')}`;
  });
}

// The generated file with `member` of `record` renamed.
function renamed(text, record, member) {
  const start = text.indexOf(`export interface ${record} {`);
  assert.notEqual(start, -1, `${record} is not in generated.ts`);
  const end = text.indexOf('\n}', start);
  const body = text.slice(start, end).replace(new RegExp(`^  ${member}:`, 'm'), `  ${member}Renamed:`);
  assert.notEqual(body, text.slice(start, end), `${record} has no member ${member}`);
  return text.slice(0, start) + body + text.slice(end);
}

// The generated file with the one occurrence of `from` in it replaced.
function replaced(text, from, to) {
  const at = text.indexOf(from);
  assert.notEqual(at, -1, `generated.ts has no ${from}`);
  assert.equal(text.indexOf(from, at + 1), -1, `generated.ts has ${from} more than once`);
  return text.slice(0, at) + to + text.slice(at + from.length);
}

// What a body, a shell operation or an event would change on the native
// side, and where the page then fails: a file under web/src and a text its
// error holds.
const plants = [
  {
    what: "a record's member renamed (ContentRow.fileName)",
    plant: (t) => renamed(t, 'ContentRow', 'fileName'),
    at: (e) => e.includes("'fileName'"),
  },
  {
    what: "a command's argument renamed (get_instance's id)",
    plant: (t) => replaced(t, '  get_instance: {\n    args: { id: string };', '  get_instance: {\n    args: { ident: string };'),
    at: (e) => e.startsWith('store/api.ts:'),
  },
  {
    what: "a command's reply retyped (get_settings gives a text)",
    plant: (t) => replaced(t, '  get_settings: {\n    args: Record<string, never>;\n    reply: Settings;', '  get_settings: {\n    args: Record<string, never>;\n    reply: string;'),
    at: (e) => e.startsWith('store/'),
  },
  {
    what: "a shell operation's argument renamed (the zoom's factor)",
    plant: (t) => replaced(t, "args: { factor: number };", 'args: { scale: number };'),
    at: (e) => e.startsWith('shell/index.ts:'),
  },
  {
    what: "an event's payload retyped (game://exited carries a text)",
    plant: (t) => replaced(t, "'game://exited': GameExited;", "'game://exited': string;"),
    at: (e) => e.startsWith('store/events.ts:'),
  },
];

it('the web sources check against the generated types, and fail where a changed shape is used', () => {
  const { files, options } = project();
  assert.ok(files.includes(generated), 'generated.ts is not among the checked files: build quarn-typegen first');
  const host = ts.createCompilerHost(options);
  const first = ts.createProgram(files, options, host);
  assert.deepEqual(errors(first), []);

  const text = ts.sys.readFile(generated);
  const getSourceFile = host.getSourceFile.bind(host);
  for (const { what, plant, at } of plants) {
    const planted = plant(text);
    host.getSourceFile = (name, language, ...rest) =>
      resolve(name) === generated ? ts.createSourceFile(name, planted, language) : getSourceFile(name, language, ...rest);
    const found = errors(ts.createProgram(files, options, host, first));
    const atUse = found.filter((e) => !e.startsWith('store/types/generated.ts') && at(e));
    assert.ok(atUse.length > 0, `${what}: no error where the page uses it:\n${found.join('\n')}`);
  }
});
