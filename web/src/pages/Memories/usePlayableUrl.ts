import { useEffect, useState } from 'react';

// The window's media player streams only from http(s) and blob: addresses,
// so a clip behind the asset scheme is read whole into a blob first; over
// http the address is played as it is, with ranges.
export function usePlayableUrl(url: string | undefined): string | undefined {
  const needsBlob = url?.startsWith('asset:') ?? false;
  const [playable, setPlayable] = useState<{ from: string; url: string } | null>(null);

  useEffect(() => {
    if (!url || !needsBlob) return;
    let gone = false;
    let made: string | undefined;
    fetch(url)
      .then((r) => {
        if (!r.ok) throw new Error(`HTTP ${r.status}`);
        return r.blob();
      })
      .then((blob) => {
        if (gone) return;
        made = URL.createObjectURL(blob);
        setPlayable({ from: url, url: made });
      })
      // The element is left to report the failure in its own words.
      .catch(() => !gone && setPlayable({ from: url, url }));
    return () => {
      gone = true;
      if (made) URL.revokeObjectURL(made);
    };
  }, [url, needsBlob]);

  if (!needsBlob) return url;
  return playable && playable.from === url ? playable.url : undefined;
}
