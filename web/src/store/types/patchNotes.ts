// Minecraft's patch notes as the home page shows them.

export type {
  PatchNote,
  PatchNoteBlock,
} from './generated';
