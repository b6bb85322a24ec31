// Minecraft's patch notes as the home page shows them.

export interface PatchNote {
  id: string;
  title: string;
  version: string;
  kind: string;
  date: string;
  shortText: string;
  image: string | null;
  contentPath: string;
}

export interface PatchNoteBlock {
  kind: 'p' | 'h' | 'li';
  text: string;
}
