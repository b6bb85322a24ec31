import { useRef } from 'react';
import { useStore } from 'zustand';

import { useReply } from '../controls';
import { SettingsStore, assetUrl, setWallpaperAccent } from '../store';
import { AmbientArt } from './AmbientArt';
import { liquidSource, newestScreenshot, panoramaFaces } from './backgroundSources';
import { LiquidBackground } from './LiquidBackground';
import { PanoramaCube } from './PanoramaCube';
import { useParallax } from './parallax';
import './background.css';

// What a kind found: a picture, the six faces, or nothing (the drawn art).
type Found = { kind: string; picture?: string | null; faces?: string[] };

async function look(kind: string): Promise<Found> {
  switch (kind) {
    case 'liquid':
      return { kind, picture: await liquidSource() };
    case 'panorama':
      return { kind, faces: await panoramaFaces() };
    case 'screenshot':
      return { kind, picture: await newestScreenshot() };
    default:
      return { kind };
  }
}

function useSource(kind: string): Found | null {
  const found = useReply(() => {
    if (kind !== 'liquid') setWallpaperAccent(null, SettingsStore.getState().settings);
    return look(kind);
  }, [kind]);
  return found.value ?? null;
}

function Layer({ kind, value }: { kind: string; value: string | null }) {
  const found = useSource(kind);
  if (kind === 'liquid') return found ? <LiquidBackground picture={found.picture ?? null} /> : null;
  if (kind === 'panorama' && found?.faces?.length === 6) return <PanoramaCube faces={found.faces} />;
  if (kind === 'screenshot' && found?.picture) {
    return <img className="bg-image bg-image--kenburns ambient parallax" src={assetUrl(found.picture) ?? undefined} alt="" draggable={false} />;
  }
  if (kind === 'image' && value) {
    return <img className="bg-image parallax" src={assetUrl(value) ?? undefined} alt="" draggable={false} />;
  }
  if ((kind === 'panorama' || kind === 'screenshot') && !found) return null;
  return <AmbientArt />;
}

export function BackgroundLayer() {
  const kind = useStore(SettingsStore, (s) => s.settings?.background?.kind ?? 'liquid');
  const value = useStore(SettingsStore, (s) => s.settings?.background?.value ?? null);
  const parallax = useStore(SettingsStore, (s) => s.settings?.motion === 'full');
  const root = useRef<HTMLDivElement>(null);
  useParallax(root, parallax);
  return (
    <div ref={root} className="bg-root" aria-hidden="true">
      <Layer kind={kind} value={value} />
      <div className="bg-dim" />
      <div className="bg-vignette" />
      <div className="bg-noise" />
    </div>
  );
}
