import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { api, errorMessage } from '../../store';
import type { MrSearchHit } from '../../store';
import { searchParams, type DiscoverType, type SearchFilters } from './discoverModel';
import { useReply } from '../../controls';

export interface SearchInput {
  query: string;
  type: DiscoverType;
  filters: SearchFilters;
  categories: string[];
  sort: string;
}

// The text as it was 300 ms after the last change.
export function useDebounced<T>(value: T, millis: number): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), millis);
    return () => clearTimeout(timer);
  }, [value, millis]);
  return settled;
}

// A search is asked again whenever its input reads differently; a reply is
// used only while no later search has started, so a slow earlier one never
// overwrites a newer one.
export function useDiscoverSearch(input: SearchInput) {
  const [hits, setHits] = useState<MrSearchHit[] | null>(null);
  const [total, setTotal] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [loadingMore, setLoadingMore] = useState(false);
  const key = JSON.stringify(input);
  const asked = useMemo(() => JSON.parse(key) as SearchInput, [key]);

  // `offset` is given when asking again: a retry from the top, or the next page.
  const { reload } = useReply(
    (offset?: number) => {
      if (offset === undefined) setHits(null);
      const { query, type, filters, categories, sort } = asked;
      const at = offset ?? 0;
      return api.search(searchParams(query, type, filters, categories, sort, at)).then((reply) => ({ reply, at }));
    },
    [asked],
    {
      onReply: ({ reply, at }) => {
        setError(null);
        setTotal(reply.total_hits);
        setHits((held) => (at === 0 ? reply.hits : [...(held ?? []), ...reply.hits]));
      },
      onError: (e) => setError(errorMessage(e)),
    },
  );

  const more = useRef({ hits, total, loadingMore });
  more.current = { hits, total, loadingMore };
  const loadMore = useCallback(() => {
    const { hits: held, total: all, loadingMore: busy } = more.current;
    if (busy || !held || held.length >= all) return;
    setLoadingMore(true);
    more.current.loadingMore = true;
    void reload(held.length).finally(() => setLoadingMore(false));
  }, [reload]);

  return { hits, total, error, loadingMore, loadMore, retry: () => void reload(0) };
}

// Watches a 1 px element under the grid; observing again after every page
// asks once more while the end is still in view.
export function useEndOfList(onEnd: () => void, generation: unknown) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && onEnd());
    observer.observe(el);
    return () => observer.disconnect();
  }, [onEnd, generation]);
  return ref;
}
