// Memories: moments saved while playing, with where they happened.

export interface Spot {
  dimension: string;
  biome: string;
  biomeName: string;
  x: number;
  y: number;
  z: number;
}

export interface Memory {
  id: string;
  at: number;
  instanceId: string;
  instanceName: string;
  gameVersion: string;
  loader: string;
  world: string | null;
  server: string | null;
  category: string;
  title: string;
  description: string;
  advancement: string | null;
  spot: Spot | null;
  favorite: boolean;
  image: string | null;
  thumb: string | null;
  clip: string | null;
  clipBytes: number | null;
}
