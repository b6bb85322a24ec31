import { useCallback, useEffect, useState } from 'react';

import { useReply } from '../../controls';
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

  useReply(
    () => {
      setProfile(null);
      setProfileError(null);
      return uuid ? api.getProfile() : null;
    },
    [uuid],
    {
      onReply: (p) => {
        setProfile(p);
        setChosenCape(p.capes.find((c) => c.active)?.id ?? null);
      },
      onError: (e) => setProfileError(parseError(e).message),
    },
  );
  useReply(
    () => {
      if (!uuid) return null;
      setOptifine(undefined);
      setOptifinePreview(false);
      return api.optifineCape().then((url) => (url ? fitCapeTexture(url) : null));
    },
    [uuid],
    { onReply: setOptifine, onError: () => setOptifine(null) },
  );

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
