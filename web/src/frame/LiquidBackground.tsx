import { useEffect, useState } from 'react';

import { useReply } from '../controls';
import { SettingsStore, assetUrl, setWallpaperAccent } from '../store';
import { wallpaperAccent } from './wallpaperAccent';

// The accent is read from a second, CORS-mode copy of the picture: a picture
// the page may not read gives no accent but still shows.
function readAccent(src: string): Promise<string | null> {
  return new Promise((resolve, reject) => {
    const probe = new Image();
    probe.crossOrigin = 'anonymous';
    probe.onload = () => resolve(wallpaperAccent(probe));
    probe.onerror = reject;
    probe.src = src;
  });
}

const showAccent = (accent: string | null) => setWallpaperAccent(accent, SettingsStore.getState().settings);

export function LiquidBackground({ picture }: { picture: string | null }) {
  const [ready, setReady] = useState(false);
  const src = picture ? assetUrl(picture) : null;

  useEffect(() => {
    setReady(false);
    if (!src) setWallpaperAccent(null, SettingsStore.getState().settings);
  }, [src]);

  useReply(() => (src && ready ? readAccent(src) : null), [src, ready], {
    onReply: showAccent,
    onError: () => showAccent(null),
  });

  if (!src) {
    return (
      <div className="bg-liquid bg-liquid--art">
        <div className="bg-liquid-field" />
      </div>
    );
  }
  return (
    <img
      className={'bg-liquid' + (ready ? ' bg-liquid--ready' : '')}
      src={src}
      alt=""
      draggable={false}
      onLoad={() => setReady(true)}
    />
  );
}
