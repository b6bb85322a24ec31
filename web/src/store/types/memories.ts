// Memories: moments saved while playing, with where they happened.

export type {
  Spot,
  Memory,
} from './generated';
