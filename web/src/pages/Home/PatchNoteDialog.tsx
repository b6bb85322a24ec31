import { Plus } from 'lucide-react';
import { Button, Modal, Skeleton, useReply } from '../../controls';
import { api, DialogStore } from '../../store';
import type { PatchNote, PatchNoteBlock } from '../../store';
import { longNoteDate, visiblePatchBlocks } from './patchNotes';
import './patch-note-dialog.css';

interface PatchNoteDialogProps {
  note: PatchNote | null;
  onClose: () => void;
}

export function PatchNoteDialog({ note, onClose }: PatchNoteDialogProps) {
  const blocks = useNoteBody(note);

  const createInstance = () => {
    if (!note) return;
    onClose();
    DialogStore.getState().set({ createInstance: { gameVersion: note.version, loader: 'vanilla' } });
  };

  return (
    <Modal
      open={Boolean(note)}
      onClose={onClose}
      size="wide"
      title={note?.title}
      description={note ? longNoteDate(note.date) : undefined}
      footer={
        note && (
          <Button variant="primary" icon={<Plus />} onClick={createInstance}>
            Create a {note.version} instance
          </Button>
        )
      }
    >
      <div className="patch-body selectable">{note && <NoteBody note={note} blocks={blocks} />}</div>
    </Modal>
  );
}

// The body, read again each time a note is opened; null while loading. A
// body that can't be read becomes the note's short text.
function useNoteBody(note: PatchNote | null): PatchNoteBlock[] | null {
  const body = useReply(() => {
    if (!note) return null;
    const short: PatchNoteBlock[] = [{ kind: 'p', text: note.shortText }];
    return api.patchNoteBody(note.contentPath).catch(() => short);
  }, [note]);
  return body.value ?? null;
}

const PlaceholderWidths = ['90%', '100%', '80%', '95%', '60%'];

function NoteBody({ note, blocks }: { note: PatchNote; blocks: PatchNoteBlock[] | null }) {
  if (!blocks) {
    return (
      <div className="col" aria-hidden>
        {PlaceholderWidths.map((w) => (
          <Skeleton key={w} w={w} />
        ))}
      </div>
    );
  }
  return (
    <>
      {visiblePatchBlocks(blocks).map((block, i) =>
        block.kind === 'h' ? (
          <h3 key={`${note.id}-${i}`}>{block.text}</h3>
        ) : block.kind === 'li' ? (
          <div key={`${note.id}-${i}`} className="patch-li">
            {block.text}
          </div>
        ) : (
          <p key={`${note.id}-${i}`}>{block.text}</p>
        ),
      )}
    </>
  );
}
