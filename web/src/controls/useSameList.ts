import { useRef } from 'react';

// The list of the last render while the new one holds the same items in the
// same order, so that an effect following it runs only when the items change.
export function useSameList<T>(list: readonly T[]): readonly T[] {
  const kept = useRef(list);
  const same = kept.current.length === list.length && kept.current.every((item, i) => Object.is(item, list[i]));
  if (!same) kept.current = list;
  return kept.current;
}
