import { useCallback, useEffect, useState } from 'react';

import { api, parseError } from '../../store';
import type { ProfileView, SkinView } from '../../store';
import { fitCapeTexture } from './fitCapeTexture';

// The account's profile and OptiFine cape, read again whenever the active
// account changes.
export function useAccountSkins(uuid: string | undefined) {
  const [profile, setProfile] = useState<ProfileView | null>(null);
  const [profileError, setProfileError] = useState<string | null>(null);
  const [chosenCape, setChosenCape] = useState<string | null>(null);
  // undefined: not loaded yet; null: none.
  const [optifine, setOptifine] = useState<string | null | undefined>(undefined);
  const [optifinePreview, setOptifinePreview] = useState(false);

  useEffect(() => {
    setProfile(null);
    setProfileError(null);
    if (!uuid) return;
    let live = true;
    api.getProfile().then(
      (p) => {
        if (!live) return;
        setProfile(p);
        setChosenCape(p.capes.find((c) => c.active)?.id ?? null);
      },
      (e: unknown) => live && setProfileError(parseError(e).message),
    );
    setOptifine(undefined);
    setOptifinePreview(false);
    api
      .optifineCape()
      .then((url) => (url ? fitCapeTexture(url) : null))
      .then(
        (fitted) => live && setOptifine(fitted),
        () => live && setOptifine(null),
      );
    return () => {
      live = false;
    };
  }, [uuid]);

  return {
    profile,
    setProfile,
    profileError,
    chosenCape,
    setChosenCape,
    optifine,
    optifinePreview,
    setOptifinePreview,
  };
}

// The skin library, read on opening and after every change.
export function useSkinLibrary() {
  const [skins, setSkins] = useState<SkinView[] | null>(null);
  const reload = useCallback(async () => {
    const list = await api.listSkins().catch(() => [] as SkinView[]);
    setSkins(list);
    return list;
  }, []);
  useEffect(() => {
    void reload();
  }, [reload]);
  return { skins, reload };
}
