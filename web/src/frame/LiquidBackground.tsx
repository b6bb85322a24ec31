import { useEffect, useState } from 'react';

import { SettingsStore, assetUrl, setWallpaperAccent } from '../store';
import { wallpaperAccent } from './wallpaperAccent';

// The accent is read from a second, CORS-mode copy of the picture: a picture
// the page may not read gives no accent but still shows.
function readAccent(src: string): () => void {
  let live = true;
  const probe = new Image();
  probe.crossOrigin = 'anonymous';
  probe.onload = () => {
    if (live) setWallpaperAccent(wallpaperAccent(probe), SettingsStore.getState().settings);
  };
  probe.onerror = () => {
    if (live) setWallpaperAccent(null, SettingsStore.getState().settings);
  };
  probe.src = src;
  return () => {
    live = false;
  };
}

export function LiquidBackground({ picture }: { picture: string | null }) {
  const [ready, setReady] = useState(false);
  const src = picture ? assetUrl(picture) : null;

  useEffect(() => {
    setReady(false);
    if (!src) setWallpaperAccent(null, SettingsStore.getState().settings);
  }, [src]);

  useEffect(() => (src && ready ? readAccent(src) : undefined), [src, ready]);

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
