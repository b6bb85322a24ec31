import type { PatchNote, PatchNoteBlock } from '../../store';

export const PatchNoteBlockLimit = 220;

export function patchNoteLabel(note: Pick<PatchNote, 'kind' | 'version'>): string {
  if (note.kind.toLowerCase() === 'release') return 'Release';
  if (/-rc-?\d/i.test(note.version)) return 'Release candidate';
  if (/-pre-?\d/i.test(note.version)) return 'Pre-release';
  return 'Snapshot';
}

// Very long notes are cut so the reader stays quick to open.
export function visiblePatchBlocks(blocks: readonly PatchNoteBlock[]): PatchNoteBlock[] {
  return blocks.slice(0, PatchNoteBlockLimit);
}

function localeDate(text: string, options: Intl.DateTimeFormatOptions): string {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? text : date.toLocaleDateString(undefined, options);
}

export const shortNoteDate = (text: string) => localeDate(text, { month: 'short', day: 'numeric', year: 'numeric' });
export const longNoteDate = (text: string) => localeDate(text, { dateStyle: 'long' });
