import { useMemo } from 'react';
import { useStore } from 'zustand';

import { useCapeFrames } from '../../cape/capeFrames';
import { useReply } from '../../controls';
import { defaultSkinTexture, SkinViewer3D } from '../../skin3d';
import {
  NavigationStore,
  profileReplies,
  resolveAccent,
  resolveMotion,
  SettingsStore,
  useCurrentAccount,
} from '../../store';
import type { ProfileView, QuarnCape } from '../../store';

// The home's player figure: the account's skin and cape on the 3D player,
// turning slowly when the player wants full motion.
export function HeroPlayer({ quarnCape }: { quarnCape: QuarnCape | null }) {
  const account = useCurrentAccount();
  const settings = useStore(SettingsStore, (s) => s.settings);
  const profile = useHeroProfile(account?.uuid);
  const frames = useCapeFrames(quarnCape);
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

// The account's profile, shared with the other screens for a short while;
// null while asking and when it can't be had.
function useHeroProfile(uuid: string | undefined): ProfileView | null {
  return useReply(() => (uuid ? profileReplies.get(uuid) : null), [uuid]).value ?? null;
}
