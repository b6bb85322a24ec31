import { useEffect, useState } from 'react';

import { useReply } from '../../controls';

// The window's media player streams only from http(s) and blob: addresses,
// so a clip behind the asset scheme is read whole into a blob first; over
// http the address is played as it is, with ranges.
export function usePlayableUrl(url: string | undefined): string | undefined {
  const needsBlob = url?.startsWith('asset:') ?? false;
  const [playable, setPlayable] = useState<{ from: string; url: string } | null>(null);

  // The blob's address is made only for the reply still wanted, and given
  // back when the next one replaces it or the player goes.
  useReply(() => (url && needsBlob ? blobOf(url) : null), [url, needsBlob], {
    onReply: (blob) => url && setPlayable({ from: url, url: URL.createObjectURL(blob) }),
    // The element is left to report the failure in its own words.
    onError: () => url && setPlayable({ from: url, url }),
  });
  useEffect(() => {
    if (!playable || playable.url === playable.from) return;
    return () => URL.revokeObjectURL(playable.url);
  }, [playable]);

  if (!needsBlob) return url;
  return playable && playable.from === url ? playable.url : undefined;
}

async function blobOf(url: string): Promise<Blob> {
  const r = await fetch(url);
  if (!r.ok) throw new Error(`HTTP ${r.status}`);
  return r.blob();
}
