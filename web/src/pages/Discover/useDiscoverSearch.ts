import { useCallback, useEffect, useRef, useState } from 'react';

import { api, errorMessage } from '../../store';
import type { MrSearchHit } from '../../store';
import { searchParams, type DiscoverType, type SearchFilters } from './discoverModel';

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

// Each search takes the next number; a reply is used only while no later
// search has started, so a slow earlier one never overwrites a newer one.
export function useDiscoverSearch(input: SearchInput) {
  const [hits, setHits] = useState<MrSearchHit[] | null>(null);
  const [total, setTotal] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [loadingMore, setLoadingMore] = useState(false);
  const counter = useRef(0);
  const key = JSON.stringify(input);
  const latest = useRef(input);
  latest.current = input;

  const run = useCallback(async (offset: number) => {
    const n = ++counter.current;
    const { query, type, filters, categories, sort } = latest.current;
    try {
      const reply = await api.search(searchParams(query, type, filters, categories, sort, offset));
      if (n !== counter.current) return;
      setError(null);
      setTotal(reply.total_hits);
      setHits((held) => (offset === 0 ? reply.hits : [...(held ?? []), ...reply.hits]));
    } catch (e) {
      if (n === counter.current) setError(errorMessage(e));
    }
  }, []);

  useEffect(() => {
    setHits(null);
    void run(0);
    return () => {
      counter.current++;
    };
  }, [key, run]);

  const more = useRef({ hits, total, loadingMore });
  more.current = { hits, total, loadingMore };
  const loadMore = useCallback(() => {
    const { hits: held, total: all, loadingMore: busy } = more.current;
    if (busy || !held || held.length >= all) return;
    setLoadingMore(true);
    more.current.loadingMore = true;
    void run(held.length).finally(() => setLoadingMore(false));
  }, [run]);

  return { hits, total, error, loadingMore, loadMore, retry: () => void run(0) };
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
