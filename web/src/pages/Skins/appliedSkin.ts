// Which library skin the player last applied, remembered in the view's local
// storage with a fingerprint of the account skin that resulted: a skin
// changed elsewhere no longer matches, and the mark goes.

export const APPLIED_KEY = 'quarn.appliedSkin';

export function skinFingerprint(text: string): string {
  let h = 0;
  for (let i = 0; i < text.length; i += 7) h = (Math.imul(h, 31) + text.charCodeAt(i)) | 0;
  return `${text.length}:${h}`;
}

interface AppliedRecord {
  id: string;
  profileHash: string;
}

function readRecord(): AppliedRecord | null {
  try {
    const raw = localStorage.getItem(APPLIED_KEY);
    if (!raw) return null;
    const value = JSON.parse(raw) as Partial<AppliedRecord>;
    return typeof value.id === 'string' && typeof value.profileHash === 'string'
      ? { id: value.id, profileHash: value.profileHash }
      : null;
  } catch {
    return null;
  }
}

// The applied library skin's id, when the account still wears what it got.
export function appliedSkinId(accountSkin: string | null | undefined): string | null {
  if (!accountSkin) return null;
  const record = readRecord();
  return record && record.profileHash === skinFingerprint(accountSkin) ? record.id : null;
}

export function rememberApplied(id: string, accountSkin: string): void {
  try {
    localStorage.setItem(APPLIED_KEY, JSON.stringify({ id, profileHash: skinFingerprint(accountSkin) }));
  } catch {
    // A full or refused storage only loses the mark.
  }
}
