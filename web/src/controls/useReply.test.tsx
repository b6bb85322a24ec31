// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';

import { held, perTestRoot, settle } from './domTest';
import { useReply, type Reply } from './useReply';

const render = perTestRoot();

// A component asking once per id, each asking answered when the test says.
function harness() {
  const asked: { id: string; again: unknown; answer: ReturnType<typeof held<string>> }[] = [];
  const seen = { replies: [] as string[], errors: [] as unknown[], last: null as Reply<string, string> | null };
  const ask = (id: string | null, again?: string) => {
    if (id === null) return null;
    const answer = held<string>();
    asked.push({ id, again, answer });
    return answer.promise;
  };
  function Probe({ id }: { id: string | null }) {
    seen.last = useReply((again?: string) => ask(id, again), [id], {
      onReply: (r) => seen.replies.push(r),
      onError: (e) => seen.errors.push(e),
    });
    return <span>{seen.last.value ?? (seen.last.failed ? `failed: ${String(seen.last.error)}` : 'waiting')}</span>;
  }
  const answer = (n: number, text: string) => act(async () => asked[n].answer.release(text));
  const fail = (n: number, why: string) => act(async () => asked[n].answer.fail(why));
  return { asked, seen, Probe, answer, fail };
}

describe('useReply', () => {
  it('drops the slow reply to an earlier question', async () => {
    const { asked, seen, Probe, answer } = harness();
    await render(<Probe id="a" />);
    await render(<Probe id="b" />);
    expect(asked.map((a) => a.id)).toEqual(['a', 'b']);
    expect(document.body.textContent).toBe('waiting');
    await answer(1, 'B');
    await answer(0, 'A');
    await settle();
    expect(document.body.textContent).toBe('B');
    expect(seen.replies).toEqual(['B']);
  });

  it('shows nothing of the previous question while the next is on its way', async () => {
    const { Probe, answer } = harness();
    await render(<Probe id="a" />);
    await answer(0, 'A');
    expect(document.body.textContent).toBe('A');
    await render(<Probe id="b" />);
    expect(document.body.textContent).toBe('waiting');
  });

  it('hands a failure to its handler, and drops a late one', async () => {
    const { seen, Probe, fail } = harness();
    await render(<Probe id="a" />);
    await fail(0, 'down');
    expect(document.body.textContent).toBe('failed: down');
    expect(seen.errors).toEqual(['down']);
    await render(<Probe id="b" />);
    await render(<Probe id="c" />);
    await fail(1, 'late');
    expect(seen.errors).toEqual(['down']);
    expect(document.body.textContent).toBe('waiting');
  });

  it('runs no handler once the component is gone', async () => {
    const { seen, Probe, answer, fail } = harness();
    await render(
      <>
        <Probe id="a" />
        <Probe id="x" />
      </>,
    );
    await render(null);
    await answer(0, 'A');
    await fail(1, 'late');
    expect(seen.replies).toEqual([]);
    expect(seen.errors).toEqual([]);
  });

  it('asks again on reload, keeping the last reply until the next lands', async () => {
    const { asked, seen, Probe, answer } = harness();
    await render(<Probe id="a" />);
    await answer(0, 'first');
    let overtaken!: Promise<void>;
    let reloaded!: Promise<void>;
    await act(async () => {
      overtaken = seen.last!.reload('one');
      reloaded = seen.last!.reload('two');
    });
    expect(asked.map((a) => [a.id, a.again])).toEqual([
      ['a', undefined],
      ['a', 'one'],
      ['a', 'two'],
    ]);
    expect(document.body.textContent).toBe('first');
    await answer(2, 'third');
    await answer(1, 'second');
    await act(() => Promise.all([reloaded, overtaken]));
    expect(document.body.textContent).toBe('third');
    expect(seen.replies).toEqual(['first', 'third']);
  });

  it('asks nothing when the question is null', async () => {
    const { asked, Probe } = harness();
    await render(<Probe id={null} />);
    expect(asked).toEqual([]);
    expect(document.body.textContent).toBe('waiting');
  });
});
