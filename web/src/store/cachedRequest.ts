import { createStore, type StoreApi } from 'zustand/vanilla';

export interface CacheRules<A> {
  // The key a reply is kept under; the argument as text by default.
  keyOf?: (arg: A) => string;
  // How long a reply is used after it landed; for the whole run when absent.
  freshMs?: number;
  // Only the latest key's reply is kept: a reply for another key replaces it.
  oneKey?: boolean;
}

export interface CachedRequest<A, T> {
  // The replies at hand by key, out-of-date ones included until they are
  // replaced or forgotten, as a store a component can follow.
  readonly replies: StoreApi<Readonly<Record<string, T>>>;
  // The fresh reply, else the request on its way for the same key, else a
  // new request. A failure is not kept: the next call asks again.
  get(arg: A): Promise<T>;
  // The fresh reply for `arg`, if there is one.
  fresh(arg: A): T | undefined;
  // Forgets the replies for `args`, every one when none are given. A request
  // on its way still lands, is kept, and is shared until then.
  forget(args?: readonly A[]): void;
}

// A request whose replies are kept by key and shared while on their way: the
// one mechanism for values several screens, or several visits, ask for.
export function cachedRequest<A, T>(ask: (arg: A) => Promise<T>, rules: CacheRules<A> = {}): CachedRequest<A, T> {
  const keyOf = rules.keyOf ?? ((arg: A) => String(arg));
  const replies = createStore<Readonly<Record<string, T>>>()(() => ({}));
  const landedAt = new Map<string, number>();
  const onTheirWay = new Map<string, Promise<T>>();

  const isFresh = (key: string) => {
    const at = landedAt.get(key);
    return at !== undefined && (rules.freshMs === undefined || Date.now() - at < rules.freshMs);
  };
  const keep = (key: string, value: T) => {
    if (rules.oneKey) landedAt.clear();
    landedAt.set(key, Date.now());
    replies.setState((all) => (rules.oneKey ? { [key]: value } : { ...all, [key]: value }), true);
  };

  return {
    replies,
    get(arg) {
      const key = keyOf(arg);
      if (isFresh(key)) return Promise.resolve(replies.getState()[key]);
      const waiting = onTheirWay.get(key);
      if (waiting) return waiting;
      const request = ask(arg).then(
        (value) => {
          onTheirWay.delete(key);
          keep(key, value);
          return value;
        },
        (error: unknown) => {
          onTheirWay.delete(key);
          throw error;
        },
      );
      onTheirWay.set(key, request);
      return request;
    },
    fresh(arg) {
      const key = keyOf(arg);
      return isFresh(key) ? replies.getState()[key] : undefined;
    },
    forget(args) {
      if (!args) {
        landedAt.clear();
        replies.setState({}, true);
        return;
      }
      const keys = args.map(keyOf);
      for (const key of keys) landedAt.delete(key);
      replies.setState((all) => {
        const left = { ...all };
        for (const key of keys) delete left[key];
        return left;
      }, true);
    },
  };
}
