import { useCallback, useEffect, useLayoutEffect, useRef, useState, type DependencyList } from 'react';

// What the reply to a question does when it lands, while the question is
// still the one asked.
export interface ReplyHandlers<T> {
  onReply?: (reply: T) => void;
  onError?: (error: unknown) => void;
}

export interface Reply<T, A> {
  // The reply to the question the deps ask now: undefined while it is on its
  // way, when it failed, and when nothing is asked. Asked again with the same
  // deps (`reload`), the question keeps its last reply until the next lands.
  value: T | undefined;
  failed: boolean;
  error: unknown;
  // Asks the same question again at once, with `again` for `ask`; the
  // promise settles once the reply is handled or dropped.
  reload: (again?: A) => Promise<void>;
}

interface Landed<T> {
  deps: DependencyList;
  value?: T;
  failed: boolean;
  error?: unknown;
}

const sameDeps = (a: DependencyList, b: DependencyList) => a.length === b.length && a.every((d, i) => Object.is(d, b[i]));

// Asks `ask` whenever `deps` change, as an effect does, and keeps its reply.
// A reply that comes after the question changed, after `reload` asked again,
// or after the component went away answers a question nobody asks any more:
// it is dropped, failures included, and its handlers never run. `ask` may set
// state first, and returns null when there is nothing to ask; the handlers
// are those of the render that asked.
export function useReply<T, A = undefined>(
  ask: (again?: A) => Promise<T> | null | undefined,
  deps: DependencyList,
  handlers: ReplyHandlers<T> = {},
): Reply<T, A> {
  const asking = useRef({ ask, deps, handlers });
  const question = useRef(0);
  const [landed, setLanded] = useState<Landed<T> | null>(null);
  useLayoutEffect(() => {
    asking.current = { ask, deps, handlers };
  });

  const put = useCallback((again?: A): Promise<void> => {
    const n = ++question.current;
    const { ask, deps, handlers } = asking.current;
    const request = ask(again);
    if (!request) return Promise.resolve();
    return request.then(
      (value) => {
        if (n !== question.current) return;
        setLanded({ deps, value, failed: false });
        handlers.onReply?.(value);
      },
      (error: unknown) => {
        if (n !== question.current) return;
        setLanded({ deps, failed: true, error });
        handlers.onError?.(error);
      },
    );
  }, []);

  // Whatever is still on its way then answers nobody.
  const forget = useCallback(() => {
    question.current++;
  }, []);

  useEffect(() => {
    void put();
    return forget;
    // The caller's deps are the question; the rules check them at its call.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);

  const current = landed && sameDeps(landed.deps, deps) ? landed : null;
  return { value: current?.value, failed: current?.failed ?? false, error: current?.error, reload: put };
}
