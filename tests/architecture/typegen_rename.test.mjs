// The page's types come from the native side (web/src/store/types/generated.ts,
// written by quarn-typegen): the web sources type-check against them as
// written, and a member renamed on the native side fails the check where the
// page uses it. The rename is planted in memory, in one program the compiler
// builds again from the first, so no file is copied or changed.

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

it('the web sources check against the generated types, and fail where a renamed member is used', () => {
  const { files, options } = project();
  assert.ok(files.includes(generated), 'generated.ts is not among the checked files: build quarn-typegen first');
  const host = ts.createCompilerHost(options);
  const first = ts.createProgram(files, options, host);
  assert.deepEqual(errors(first), []);

  const planted = renamed(ts.sys.readFile(generated), 'ContentRow', 'fileName');
  const getSourceFile = host.getSourceFile.bind(host);
  host.getSourceFile = (name, language, ...rest) =>
    resolve(name) === generated ? ts.createSourceFile(name, planted, language) : getSourceFile(name, language, ...rest);
  const found = errors(ts.createProgram(files, options, host, first));
  const atUse = found.filter((e) => !e.startsWith('store/types/generated.ts') && e.includes("'fileName'"));
  assert.ok(atUse.length > 0, `no error where the page uses ContentRow.fileName:\n${found.join('\n')}`);
});
