import { useState } from 'react';
import { classNames, horizontalWheelScroll, OutsideImage, Skeleton, useReply } from '../../controls';
import { api } from '../../store';
import type { PatchNote } from '../../store';
import { PatchNoteDialog } from './PatchNoteDialog';
import { patchNoteLabel, shortNoteDate } from './patchNotes';

const NoteCount = 8;

export function PatchNotesStrip() {
  const asked = useReply(() => api.patchNotes(NoteCount), []);
  const [reading, setReading] = useState<PatchNote | null>(null);

  // A strip that can't be read is left out.
  if (asked.failed) return null;
  const notes = asked.value ?? null;
  return (
    <section className="news">
      <div className="page-head">
        <h2 className="t-section">Minecraft updates</h2>
        <span className="t-muted">Official Java Edition patch notes</span>
      </div>
      <div className="news-row" ref={horizontalWheelScroll}>
        {notes === null
          ? [0, 1, 2, 3].map((i) => <Skeleton key={i} w={260} h={190} r={20} />)
          : notes.map((note) => <NewsCard key={note.id} note={note} onOpen={() => setReading(note)} />)}
      </div>
      <PatchNoteDialog note={reading} onClose={() => setReading(null)} />
    </section>
  );
}

function NewsCard({ note, onOpen }: { note: PatchNote; onOpen: () => void }) {
  const label = patchNoteLabel(note);
  return (
    <button type="button" className="news-card glass" onClick={onOpen}>
      <OutsideImage src={note.image} alt="" loading="lazy" />
      <div className="news-body">
        <span className={classNames('chip', label === 'Release' && 'chip--accent')}>{label}</span>
        <div className="news-title clamp-2">{note.title}</div>
        <div className="t-faint">{shortNoteDate(note.date)}</div>
      </div>
    </button>
  );
}
