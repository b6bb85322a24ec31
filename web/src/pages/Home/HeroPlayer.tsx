import { useEffect, useMemo, useState } from 'react';
import { useStore } from 'zustand';

import { defaultSkinTexture, SkinViewer3D } from '../../skin3d';
import {
  api,
  memoGet,
  memoPut,
  NavigationStore,
  resolveAccent,
  resolveMotion,
  SettingsStore,
  useCurrentAccount,
} from '../../store';
import type { ProfileView, QuarnCape } from '../../store';
import { loadCapeFrames, type CapeFrames } from '../../cape/capeFrames';

export const PROFILE_MEMO = 'profile';
const PROFILE_FRESH_MS = 120_000;

// The home's player figure: the account's skin and cape on the 3D player,
// turning slowly when the player wants full motion.
export function HeroPlayer({ quarnCape }: { quarnCape: QuarnCape | null }) {
  const account = useCurrentAccount();
  const settings = useStore(SettingsStore, (s) => s.settings);
  const profile = useHeroProfile(account?.uuid);
  const frames = useQuarnCapeFrames(quarnCape);
  const accent = resolveAccent(settings);
  const placeholder = useMemo(() => defaultSkinTexture(accent), [accent]);
  const mojangCape = profile?.capes.find((c) => c.active)?.dataUrl ?? null;

  return (
    <div className="hero-player">
      <div className="hero-player-glow" />
      <SkinViewer3D
        className="hero-player-view"
        skin={profile?.skinDataUrl ?? placeholder}
        model={profile?.skinModel ?? 'classic'}
        cape={frames ?? mojangCape}
        animation="idle"
        autoRotate={resolveMotion(settings) === 'full'}
        rotateSpeed={0.55}
        view="showcase"
        zoom={0.68}
        nameTag={profile?.name ?? account?.name ?? null}
        interactive={false}
      />
      <button
        type="button"
        className="hero-player-link"
        aria-label="Skins & capes"
        data-tip="Skins & capes"
        onClick={() => NavigationStore.getState().navigate('skins')}
      />
    </div>
  );
}

function useHeroProfile(uuid: string | undefined): ProfileView | null {
  const [shown, setShown] = useState<{ uuid: string; profile: ProfileView } | null>(null);
  useEffect(() => {
    if (!uuid) return;
    const fresh = memoGet<ProfileView>(PROFILE_MEMO, uuid, PROFILE_FRESH_MS);
    if (fresh) {
      setShown({ uuid, profile: fresh });
      return;
    }
    let live = true;
    api.getProfile().then(
      (profile) => {
        memoPut(PROFILE_MEMO, uuid, profile);
        if (live) setShown({ uuid, profile });
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [uuid]);
  return uuid && shown?.uuid === uuid ? shown.profile : null;
}

function useQuarnCapeFrames(cape: QuarnCape | null): CapeFrames | null {
  const [loaded, setLoaded] = useState<{ id: string; frames: CapeFrames } | null>(null);
  const id = cape?.id;
  useEffect(() => {
    if (!cape) return;
    let live = true;
    loadCapeFrames(cape).then(
      (frames) => live && setLoaded({ id: cape.id, frames }),
      () => undefined,
    );
    return () => {
      live = false;
    };
    // Only another cape loads again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id]);
  return id && loaded?.id === id ? loaded.frames : null;
}
