// Quarn's own capes.

export type { QuarnCape, CosmeticsPreset, CosmeticsStatus } from './generated';

// What set_quarn_cape's wrapper takes: a key left out is sent as null.
export interface QuarnCapeRequest {
  preset?: string | null;
  image?: string | null;
  frames?: number | null;
  delay?: number | null;
}
