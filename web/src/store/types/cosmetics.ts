// Quarn's own capes.

export interface QuarnCape {
  id: string;
  url: string;
  w: number;
  h: number;
  frames: number;
  delay: number;
}

export interface CosmeticsPreset {
  slug: string;
  name: string;
  cape: QuarnCape;
}

export interface CosmeticsStatus {
  presets: CosmeticsPreset[];
  online: number;
  players: number;
  cape: QuarnCape | null;
}

export interface QuarnCapeRequest {
  preset?: string | null;
  image?: string | null;
  frames?: number | null;
  delay?: number | null;
}
