// Saved skins, the player's profile with its capes, and player names.

export interface SkinView {
  id: string;
  name: string;
  model: 'classic' | 'slim' | string;
  added: number;
  dataUrl: string;
}

export interface ProfileCapeView {
  id: string;
  alias: string;
  active: boolean;
  dataUrl: string;
}

export interface ProfileView {
  uuid: string;
  name: string;
  skinDataUrl: string | null;
  skinModel: 'classic' | 'slim' | string;
  capes: ProfileCapeView[];
}

export interface FoundSkin {
  name: string;
  source: 'link' | 'player' | string;
  model: string;
  dataUrl: string;
}

export interface NameChangeInfo {
  allowed: boolean;
  nextChangeAt: number | null;
}

export interface NameCheckResult {
  results: { name: string; status: 'available' | 'taken' | 'not_allowed' | 'invalid' | 'unknown' }[];
  limited: boolean;
}
