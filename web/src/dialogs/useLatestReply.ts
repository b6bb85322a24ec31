import { useEffect, type DependencyList } from 'react';

// Runs `ask` whenever `deps` change and hands on the reply of the request it
// starts. A reply that comes after the deps changed again (or after the
// component went away) answers a question nobody asks any more and is
// dropped, failures included. `ask` may set state first, and returns null
// when there is nothing to request.
export function useLatestReply<T>(
  ask: () => Promise<T> | null,
  onReply: (reply: T) => void,
  onError: (error: unknown) => void,
  deps: DependencyList,
): void {
  useEffect(() => {
    const request = ask();
    if (!request) return;
    let current = true;
    request.then(
      (reply) => current && onReply(reply),
      (error: unknown) => current && onError(error),
    );
    return () => {
      current = false;
    };
  }, deps);
}
