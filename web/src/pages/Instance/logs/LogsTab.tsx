import { memo } from 'react';
import { ArrowDownToLine, Copy, FileText, FileWarning, FolderOpen, Radio } from 'lucide-react';
import { useMemo, useRef, useState, type CSSProperties } from 'react';
import { useStore } from 'zustand';

import { Button, classNames, EmptyState, IconButton, SearchField, Segmented, useReply } from '../../../controls';
import { api, errorMessage, formatBytes, formatRelativeTime, GameLogStore, toast } from '../../../store';
import type { GameLogLine, InstanceView, LogEntry } from '../../../store';
import { fileLines, filterLogLines, type LevelFilter, type ShownLine } from '../instanceModel';
import { useFollowEnd } from './useFollowEnd';

const NO_LINES: GameLogLine[] = [];

function useLogFiles(instance: InstanceView) {
  const [files, setFiles] = useState<LogEntry[]>([]);
  // Read again when a session starts or ends; the list shown stays until then.
  useReply(() => api.listLogs(instance.id), [instance.id, instance.running], {
    onReply: setFiles,
    onError: () => setFiles([]),
  });
  return files;
}

// Lines keep their element while newer ones arrive and older ones drop off.
const lineKeys = new WeakMap<ShownLine, number>();
let nextLineKey = 1;
function lineKey(line: ShownLine): number {
  let key = lineKeys.get(line);
  if (key === undefined) lineKeys.set(line, (key = nextLineKey++));
  return key;
}

// Lines are laid out in blocks of a fixed run of keys, each skipped by the
// browser while off screen; a new batch re-renders only the blocks it
// touched (the last, and the first once the cap drops old lines).
const BLOCK = 100;

function logBlocks(lines: ShownLine[]): { key: number; lines: ShownLine[] }[] {
  const blocks: { key: number; lines: ShownLine[] }[] = [];
  let lastKey = -1;
  for (const line of lines) {
    const key = Math.max(lastKey, Math.floor(lineKey(line) / BLOCK));
    const last = blocks[blocks.length - 1];
    if (last && key === lastKey) last.lines.push(line);
    else blocks.push({ key, lines: [line] });
    lastKey = key;
  }
  return blocks;
}

const sameLines = (a: { lines: ShownLine[] }, b: { lines: ShownLine[] }) =>
  a.lines.length === b.lines.length && a.lines.every((l, i) => l === b.lines[i]);

const LogBlock = memo(function LogBlock({ lines }: { lines: ShownLine[] }) {
  return (
    <div className="log-block" style={{ '--lines': lines.length } as CSSProperties}>
      {lines.map((line) => (
        <div key={lineKey(line)} className={`log-line log-line--${line.level.toLowerCase()}`}>
          {line.thread && <span className="log-thread">{`[${line.thread}]`}</span>}
          {line.text}
        </div>
      ))}
    </div>
  );
}, sameLines);

type Read = { text: string } | { failed: true } | null;

export function LogsTab({ instance }: { instance: InstanceView }) {
  const files = useLogFiles(instance);
  const live = useStore(GameLogStore, (s) => s.lines[instance.id] ?? NO_LINES);
  const [selected, setSelected] = useState<LogEntry | 'live'>('live');
  const [read, setRead] = useState<Read>(null);
  const [level, setLevel] = useState<LevelFilter>('all');
  const [search, setSearch] = useState('');
  const [follow, setFollow] = useState(true);
  const view = useRef<HTMLDivElement>(null);
  const viewLines = useRef<HTMLDivElement>(null);
  // A file is read when chosen; choosing again drops the read before.
  const { reload: readFile } = useReply(
    (entry?: LogEntry | 'live') =>
      entry === undefined || entry === 'live' ? null : api.readLog(instance.id, entry.name, entry.kind),
    [instance.id],
    {
      onReply: (text) => setRead({ text }),
      onError: (e) => {
        setRead({ failed: true });
        toast.error("Couldn't read the log", errorMessage(e));
      },
    },
  );

  const choose = (entry: LogEntry | 'live') => {
    setSelected(entry);
    setRead(null);
    void readFile(entry);
  };

  const lines: ShownLine[] = useMemo(() => {
    const all = selected === 'live' ? live : read && 'text' in read ? fileLines(read.text) : [];
    // Keyed in their order before any filter, so the blocks follow it.
    all.forEach(lineKey);
    return all;
  }, [selected, live, read]);
  const shown = useMemo(() => filterLogLines(lines, level, search), [lines, level, search]);

  const onScroll = useFollowEnd(view, viewLines, follow, () => setFollow(false), shown);
  const copy = async () => {
    await navigator.clipboard.writeText(shown.map((l) => l.text).join('\n'));
    toast.success('Log copied');
  };
  const liveSub = instance.running ? 'Game running' : live.length > 0 ? 'Last session' : 'Starts when you play';
  const crash = selected !== 'live' && selected.kind === 'crash';
  const emptyTitle =
    selected === 'live'
      ? 'Nothing logged yet'
      : read === null
        ? 'Loading…'
        : 'failed' in read
          ? "Couldn't read the log"
          : 'No matching lines';

  return (
    <div className="logs-tab">
      <div className="logs-files">
        <button
          type="button"
          className={classNames('logs-file', selected === 'live' && 'logs-file--active')}
          onClick={() => choose('live')}
        >
          <Radio className={instance.running ? 'live-on' : undefined} aria-hidden="true" />
          <span className="grow logs-file-text">
            <span className="truncate">Live console</span>
            <span className="logs-file-sub">{liveSub}</span>
          </span>
        </button>
        <div className="t-label logs-files-label">Files</div>
        {files.length === 0 && <div className="t-faint logs-files-none">No logs yet.</div>}
        {files.map((f) => (
          <button
            key={`${f.kind}/${f.name}`}
            type="button"
            className={classNames('logs-file', selected !== 'live' && selected.name === f.name && 'logs-file--active')}
            onClick={() => choose(f)}
          >
            {f.kind === 'crash' ? <FileWarning className="logs-file-crash" aria-hidden="true" /> : <FileText aria-hidden="true" />}
            <span className="grow logs-file-text">
              <span className="truncate">{f.name}</span>
              <span className="logs-file-sub">{`${formatRelativeTime(f.modified)} · ${formatBytes(f.size)}`}</span>
            </span>
          </button>
        ))}
      </div>
      <div className="logs-view">
        <div className="content-toolbar">
          <SearchField value={search} onChange={setSearch} placeholder="Search log" style={{ width: 220 }} />
          <Segmented
            size="sm"
            value={level}
            onChange={setLevel}
            options={[
              { value: 'all', label: 'All' },
              { value: 'warn', label: 'Warnings' },
              { value: 'error', label: 'Errors' },
            ]}
          />
          <span className="spacer" />
          <IconButton
            label={follow ? 'Following new lines' : 'Follow new lines'}
            className={follow ? 'icon-btn--on' : undefined}
            aria-pressed={follow}
            onClick={() => setFollow((f) => !f)}
          >
            <ArrowDownToLine />
          </IconButton>
          <IconButton label="Copy" onClick={() => void copy()}>
            <Copy />
          </IconButton>
          <IconButton
            label="Open logs folder"
            onClick={() => void api.openInstanceFolder(instance.id, crash ? 'crash-reports' : 'logs').catch(() => undefined)}
          >
            <FolderOpen />
          </IconButton>
        </div>
        <div className="log-view" ref={view} onScroll={onScroll}>
          <div ref={viewLines}>
            {shown.length === 0 ? (
              <EmptyState icon={FileText} title={emptyTitle}>
                {selected === 'live' ? 'Start the game and its output streams here in real time.' : undefined}
              </EmptyState>
            ) : (
              logBlocks(shown).map((block) => <LogBlock key={block.key} lines={block.lines} />)
            )}
          </div>
        </div>
        {selected === 'live' && live.length > 0 && !instance.running && (
          <div className="logs-foot">
            <span className="t-faint">Showing the last session's output.</span>
            <span className="spacer" />
            <Button size="sm" variant="ghost" onClick={() => GameLogStore.getState().clear(instance.id)}>
              Clear
            </Button>
          </div>
        )}
      </div>
    </div>
  );
}
