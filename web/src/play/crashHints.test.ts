import { describe, expect, it } from 'vitest';
import { CrashHintRules, crashHints } from './crashHints';

const hint = (rule: number) => CrashHintRules[rule - 1].hint;

describe('crashHints', () => {
  it.each([
    ['Unrecognized VM option UseZGC', [1]],
    ['Error: Could not create the Java Virtual Machine.', [1]],
    ['Could not create the Java Virtual Machine. Could not reserve enough space for object heap', [2]],
    ['java.lang.OutOfMemoryError: Java heap space', [2]],
    ['Unsupported class file major version 65', [3]],
    ['java.lang.UnsupportedClassVersionError: has been compiled by a more recent version of the Java Runtime', [4]],
    ['net.fabricmc.loader.impl.FormattedException: ModResolutionException', [5]],
    ['Incompatible mod set!', [5]],
    ['Mod sodium requires fabric-api', [5]],
    ['Mixin apply for mod foo FAILED', [6]],
    ['[mixin] error while transforming', [6]],
    ['Pixel format not accelerated', [7]],
    ['GLFW error 65543', [7]],
    ['exit code: -1073740791', [8]],
    ['EXCEPTION_ACCESS_VIOLATION (0xc0000005)', [8]],
    ['# A fatal error has been detected by the Java Runtime Environment:\n#  SIGSEGV (0xb)', [8]],
    ['Unsupported class file major version 65\nOpenGL context lost', [3, 7]],
    ['Game crashed for no known reason\nexit code: 1', []],
  ])('%s', (text, rules) => {
    expect(crashHints(text)).toEqual(rules.map(hint));
  });

  it('has the eight hints in rule order', () => {
    expect(CrashHintRules).toHaveLength(8);
    expect(hint(2)).toMatch(/^Minecraft ran out of memory/);
  });
});
