import { useCallback, useEffect, useState } from 'react';

// What a section asks for when it shows: undefined while the answer is on
// its way, null when the call failed; `reload` asks again. A section shown
// again asks again, since the page makes it anew.
export function useSectionData<T>(load: () => Promise<T>, deps: readonly unknown[] = []) {
  const [value, setValue] = useState<T | null | undefined>(undefined);
  const [generation, setGeneration] = useState(0);
  useEffect(() => {
    let live = true;
    load().then(
      (v) => live && setValue(v),
      () => live && setValue(null),
    );
    return () => {
      live = false;
    };
  }, [generation, ...deps]);
  const reload = useCallback(() => setGeneration((g) => g + 1), []);
  return { value, reload };
}
