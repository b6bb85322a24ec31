import { ChevronLeft, ChevronRight, Copy, ExternalLink, Film, FolderOpen, Image, MapPin, Star, Trash2 } from 'lucide-react';
import { useEffect, useState, type CSSProperties } from 'react';

import { Button, classNames, IconButton, Modal, Segmented } from '../../controls';
import { api, assetUrl, errorMessage, LoaderLabels, toast } from '../../store';
import type { Memory } from '../../store';
import { categoryOf } from './categories';
import { MemoryShot } from './MemoryShot';
import { coordinatesText, factLabel, placeText, whenText } from './memoryText';
import { usePlayableUrl } from './usePlayableUrl';

export interface MemoryViewerProps {
  memory: Memory | null;
  previous: Memory | null;
  next: Memory | null;
  onShow: (id: string) => void;
  onClose: () => void;
  onFavorite: (m: Memory) => void;
  onRemoveClip: (m: Memory) => void;
  onDelete: (m: Memory) => void;
}

export function MemoryViewer(props: MemoryViewerProps) {
  const { memory, previous, next, onShow } = props;
  // Shown while the dialog closes.
  const [last, setLast] = useState<Memory | null>(memory);
  const [mode, setMode] = useState<'clip' | 'picture'>('clip');
  useEffect(() => {
    if (memory) setLast(memory);
  }, [memory]);
  useEffect(() => setMode('clip'), [memory?.id]);

  useEffect(() => {
    if (!memory) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'ArrowLeft' && previous) onShow(previous.id);
      else if (e.key === 'ArrowRight' && next) onShow(next.id);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [memory, previous, next, onShow]);

  const m = memory ?? last;
  if (!m) return <Modal open={false} onClose={props.onClose} />;
  const category = categoryOf(m.category);
  const Icon = category.icon;
  const clipMode = Boolean(m.clip) && mode === 'clip';
  const shownFile = clipMode ? m.clip : (m.image ?? m.thumb);

  const openFile = () =>
    shownFile && api.openPath(shownFile).catch((e: unknown) => toast.error("Couldn't open the file", errorMessage(e)));
  const reveal = () => api.revealMemory(m.id).catch((e: unknown) => toast.error("Couldn't show the file", errorMessage(e)));

  return (
    <Modal
      open={memory !== null}
      onClose={props.onClose}
      size="xl"
      className="memory-viewer"
      title={
        <span className="row memory-view-title" style={{ '--cat': category.colour } as CSSProperties}>
          <Icon className="memory-view-icon" />
          {m.title}
        </span>
      }
      description={m.description || undefined}
      footer={
        <>
          <Button icon={<Star className={classNames(m.favorite && 'memory-star-on')} />} onClick={() => props.onFavorite(m)}>
            {m.favorite ? 'Favorite' : 'Add to favorites'}
          </Button>
          {shownFile && (
            <Button icon={ExternalLink} onClick={openFile}>
              {clipMode ? 'Open video' : 'Open picture'}
            </Button>
          )}
          <Button icon={FolderOpen} onClick={reveal}>
            Show in folder
          </Button>
          <span className="spacer" />
          {clipMode && (
            <Button variant="ghost" icon={Film} onClick={() => props.onRemoveClip(m)}>
              Remove clip
            </Button>
          )}
          <Button variant="danger" icon={Trash2} onClick={() => props.onDelete(m)}>
            Delete
          </Button>
        </>
      }
    >
      <div className="memory-view" style={{ '--cat': category.colour } as CSSProperties}>
        {m.clip && (
          <div>
            <Segmented
              size="sm"
              value={mode}
              onChange={setMode}
              options={[
                { value: 'clip', label: 'Clip', icon: Film },
                { value: 'picture', label: 'Picture', icon: Image },
              ]}
            />
          </div>
        )}
        <div className="memory-view-shot">
          {clipMode ? (
            <ClipPlayer key={m.id} url={assetUrl(m.clip)} />
          ) : (
            <MemoryShot memory={m} full />
          )}
          {previous && (
            <IconButton className="memory-nav memory-nav--prev" label="Previous" onClick={() => onShow(previous.id)}>
              <ChevronLeft />
            </IconButton>
          )}
          {next && (
            <IconButton className="memory-nav memory-nav--next" label="Next" onClick={() => onShow(next.id)}>
              <ChevronRight />
            </IconButton>
          )}
        </div>
        <MemoryFacts memory={m} />
      </div>
    </Modal>
  );
}

function MemoryFacts({ memory: m }: { memory: Memory }) {
  const loader = LoaderLabels[m.loader] ?? m.loader;
  return (
    <dl className="memory-facts">
      <Fact term="When">{whenText(m.at)}</Fact>
      <Fact term={m.server ? 'Server' : 'World'}>{m.world ?? m.server ?? 'Unknown'}</Fact>
      {m.spot && (
        <Fact
          wide
          term={
            <>
              <MapPin /> Location
            </>
          }
        >
          <span className="row memory-location">
            <span className="truncate">{placeText(m.spot)}</span>
            <CopyCoordinates text={coordinatesText(m.spot)} />
          </span>
        </Fact>
      )}
      <Fact term="Instance">
        {m.instanceName} · {m.gameVersion} {loader}
      </Fact>
      {m.advancement && <Fact term={factLabel(m.category)}>{m.advancement}</Fact>}
    </dl>
  );
}

// A wide fact takes two cells: the place's name beside its coordinates.
function Fact({ term, children, wide = false }: { term: React.ReactNode; children: React.ReactNode; wide?: boolean }) {
  return (
    <div className={wide ? 'memory-fact memory-fact--wide' : 'memory-fact'}>
      <dt>{term}</dt>
      <dd>{children}</dd>
    </div>
  );
}

function CopyCoordinates({ text }: { text: string }) {
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
      toast.success('Coordinates copied', text);
    } catch (e) {
      toast.error("Couldn't copy the coordinates", errorMessage(e));
    }
  };
  return (
    <button type="button" className="memory-coords" data-tip="Copy coordinates" onClick={copy}>
      {text}
      <Copy />
    </button>
  );
}

function ClipPlayer({ url }: { url: string | undefined }) {
  const src = usePlayableUrl(url);
  return <video src={src} controls autoPlay muted loop playsInline />;
}

