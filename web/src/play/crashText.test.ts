import { describe, expect, it } from 'vitest';
import type { GameExited } from '../store';
import { crashHints } from './crashHints';
import { crashCopyText, crashHintText, crashLog } from './crashText';

const exit = (fields: Partial<GameExited>): GameExited =>
  ({ instanceId: 'a', code: 1, crashed: true, killed: false, crashReport: null, tail: [], playedSecs: 5, ...fields }) as GameExited;

describe('crash dialog text', () => {
  it('shows the head of a report, else the output tail, else says there was none', () => {
    const report = Array.from({ length: 100 }, (_, i) => `line ${i}`).join('\n');
    expect(crashLog(report, exit({ tail: ['t'] })).split('\n')).toHaveLength(40);
    expect(crashLog(null, exit({ tail: ['a', 'b'] }))).toBe('a\nb');
    expect(crashLog(null, exit({}))).toBe('The game closed without writing any output.');
  });

  it('copies the report, or the tail when there is none', () => {
    expect(crashCopyText('report', exit({ tail: ['t'] }))).toBe('report');
    expect(crashCopyText(null, exit({ tail: ['t1', 't2'] }))).toBe('t1\nt2');
  });

  it('reads hints from the report, the tail and the exit code', () => {
    expect(crashHints(crashHintText(null, exit({ code: -1073740791 })))).toHaveLength(1);
    expect(crashHints(crashHintText(null, exit({ code: null, tail: ['java.lang.OutOfMemoryError'] })))).toHaveLength(1);
    expect(crashHintText('r', exit({ code: null, tail: ['x'] }))).toBe('r\nx\nexit code: ');
  });
});
