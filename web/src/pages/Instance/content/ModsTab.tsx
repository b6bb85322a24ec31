import { ArchiveRestore, Boxes, Compass, Ellipsis, ExternalLink, FilePlus, RefreshCw, Trash2 } from 'lucide-react';
import { memo, useMemo, useRef, useState } from 'react';
import { useStore } from 'zustand';

import {
  Button,
  EmptyState,
  IconButton,
  Menu,
  Notice,
  openFileDialog,
  SearchField,
  Skeleton,
  Toggle,
  useReply,
} from '../../../controls';
import {
  api,
  ContentRevision,
  DialogStore,
  errorMessage,
  formatBytes,
  formatRelativeTimeInText,
  NavigationStore,
  toast,
} from '../../../store';
import type { ContentRow, ContentUpdate, InstanceView } from '../../../store';
import { countText, filterMods } from '../instanceModel';
import { ContentIcon } from './ContentIcon';
import { FileDropWatcher, jarsOf } from './FileDropWatcher';
import { TrashDialog } from './TrashDialog';

const MODRINTH_SITE = 'https://modrinth.com';

const browseMods = (id: string) => NavigationStore.getState().navigate('discover', { type: 'mod', target: id });

export function ModsTab({ instance }: { instance: InstanceView }) {
  if (instance.loader === 'vanilla')
    return (
      <EmptyState
        icon={Boxes}
        title="Vanilla can't load mods"
        action={
          <Button onClick={() => NavigationStore.getState().navigate('instance', { id: instance.id, tab: 'settings' })}>
            Change mod loader
          </Button>
        }
      >
        Switch this instance to Fabric, Quilt, Forge or NeoForge in its settings — or create a new modded instance.
      </EmptyState>
    );
  return <ModdedTab instance={instance} />;
}

function useModRows(id: string) {
  const revision = useStore(ContentRevision, (s) => s.v);
  const [rows, setRows] = useState<ContentRow[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const { reload: read } = useReply(
    () => {
      setError(null);
      return api.listContent(id, 'mod');
    },
    [id, revision],
    { onReply: setRows, onError: (e) => setError(errorMessage(e)) },
  );
  return { rows, setRows, error, read };
}

function ModdedTab({ instance }: { instance: InstanceView }) {
  const { rows, setRows, error, read } = useModRows(instance.id);
  const [filter, setFilter] = useState('');
  const [updates, setUpdates] = useState<ContentUpdate[] | null>(null);
  const [checking, setChecking] = useState(false);
  const [trashOpen, setTrashOpen] = useState(false);
  // Rows the filter leaves out are hidden, not unmounted: a keystroke then
  // touches only the rows whose visibility changed.
  const shown = useMemo(() => new Set(filterMods(rows ?? [], filter).map((r) => r.key)), [rows, filter]);
  const updateFor = useMemo(() => new Map((updates ?? []).map((u) => [u.key, u])), [updates]);

  const addFiles = async (paths: string[]) => {
    const jars = jarsOf(paths);
    if (jars.length === 0) {
      toast.warning('Only .jar files can be added as mods');
      return;
    }
    try {
      const n = await api.importContentFiles(instance.id, 'mod', jars);
      toast.success(`Added ${countText(n, 'mod')}`);
      read();
    } catch (e) {
      toast.error("Couldn't add the files", errorMessage(e));
    }
  };
  const pick = async () => {
    const paths = await openFileDialog({ multiple: true, filters: [{ name: 'Mods', extensions: ['jar'] }] });
    if (paths && paths.length > 0) await addFiles(paths);
  };
  const check = async () => {
    setChecking(true);
    try {
      const found = await api.checkUpdates(instance.id, 'mod');
      setUpdates(found);
      if (found.length === 0) toast.success('Everything is up to date');
    } catch (e) {
      toast.error('Update check failed', errorMessage(e));
    } finally {
      setChecking(false);
    }
  };
  const plan = async (chosen: ContentUpdate[]) => {
    try {
      const planned = await api.planInstall(
        instance.id,
        chosen.map((u) => ({ projectId: u.projectId, versionId: u.versionId, projectType: 'mod', title: u.title })),
      );
      DialogStore.getState().set({ plan: { plan: planned, title: `Update ${countText(chosen.length, 'mod')}` } });
      const keys = new Set(chosen.map((u) => u.key));
      setUpdates((list) => (list ?? []).filter((u) => !keys.has(u.key)));
    } catch (e) {
      toast.error("Couldn't prepare the update", errorMessage(e));
    }
  };
  const toggle = async (row: ContentRow, enabled: boolean) => {
    const flip = (on: boolean) => setRows((list) => list?.map((r) => (r.key === row.key ? { ...r, enabled: on } : r)) ?? list);
    flip(enabled);
    try {
      await api.setContentEnabled(instance.id, row.key, enabled);
    } catch (e) {
      flip(!enabled);
      toast.error("Couldn't change the mod", errorMessage(e));
    }
  };
  const remove = async (row: ContentRow) => {
    try {
      await api.removeContent(instance.id, [row.key]);
      setRows((list) => list?.filter((r) => r.key !== row.key) ?? list);
      toast.info(`Removed ${row.title}`, 'Restore it from Recently removed.');
    } catch (e) {
      toast.error("Couldn't remove", errorMessage(e));
    }
  };

  // One object for every row, whose members always run the newest handlers,
  // so a row re-renders only when its own record changes.
  const latestActions = useRef({ toggle, remove, plan });
  latestActions.current = { toggle, remove, plan };
  const actions = useMemo<RowActions>(
    () => ({
      toggle: (row, on) => void latestActions.current.toggle(row, on),
      remove: (row) => void latestActions.current.remove(row),
      update: (u) => void latestActions.current.plan([u]),
    }),
    [],
  );

  return (
    <div className="content-tab">
      <div className="content-toolbar">
        <SearchField
          value={filter}
          onChange={setFilter}
          placeholder={rows ? `Filter ${rows.length} mods` : ''}
          style={{ width: 260 }}
        />
        <span className="spacer" />
        {updates && updates.length > 0 ? (
          <Button variant="primary" icon={RefreshCw} onClick={() => void plan(updates)}>
            {`Update all (${updates.length})`}
          </Button>
        ) : (
          <Button icon={RefreshCw} loading={checking} disabled={!rows || rows.length === 0} onClick={() => void check()}>
            Check for updates
          </Button>
        )}
        <Button icon={FilePlus} onClick={() => void pick()}>
          Add files
        </Button>
        <Button icon={Compass} onClick={() => browseMods(instance.id)}>
          Browse mods
        </Button>
        <IconButton label="Recently removed" onClick={() => setTrashOpen(true)}>
          <ArchiveRestore />
        </IconButton>
      </div>
      <FileDropWatcher text={`Drop .jar files to add them to ${instance.name}`} onDrop={(p) => void addFiles(p)} />
      {error !== null && <Notice tone="danger">{error}</Notice>}
      {rows === null ? (
        <div className="content-list">
          {[0, 1, 2, 3, 4, 5].map((i) => (
            <div key={i} className="content-row">
              <Skeleton w={40} h={40} r={10} />
              <div className="grow content-skeleton-text">
                <Skeleton w={`${40 + ((17 * i) % 30)}%`} />
                <Skeleton w="22%" h={11} />
              </div>
            </div>
          ))}
        </div>
      ) : rows.length === 0 ? (
        <EmptyState
          icon={Boxes}
          title="No mods yet"
          action={
            <Button variant="primary" icon={Compass} onClick={() => browseMods(instance.id)}>
              Browse Modrinth
            </Button>
          }
        >
          Install mods from Modrinth with their dependencies resolved automatically, or drop .jar files here.
        </EmptyState>
      ) : (
        <>
          {shown.size === 0 && <div className="t-faint content-none">{`No mods match "${filter}".`}</div>}
          <div className="content-list">
            {rows.map((row) => (
              <ModRow
                key={row.key}
                row={row}
                hidden={!shown.has(row.key)}
                update={updateFor.get(row.key)}
                actions={actions}
              />
            ))}
          </div>
        </>
      )}
      <TrashDialog instanceId={instance.id} open={trashOpen} onClose={() => setTrashOpen(false)} onRestored={read} />
    </div>
  );
}

interface RowActions {
  toggle: (row: ContentRow, on: boolean) => void;
  remove: (row: ContentRow) => void;
  update: (u: ContentUpdate) => void;
}

interface RowProps {
  row: ContentRow;
  update?: ContentUpdate;
  actions: RowActions;
}

// The slot takes the filter's verdict; the row inside renders again only for
// its own record.
function ModRow({ hidden, ...props }: RowProps & { hidden: boolean }) {
  return (
    <div className="content-slot" hidden={hidden}>
      <ModRowBody {...props} />
    </div>
  );
}

const ModRowBody = memo(function ModRowBody({ row, update, actions }: RowProps) {
  const sub = `${row.version ?? row.fileName} · ${formatBytes(row.size)} · added ${formatRelativeTimeInText(row.modified)}`;
  const menu = [
    ...(row.projectId
      ? [
          {
            label: 'View on Modrinth',
            icon: ExternalLink,
            onSelect: () => void api.openUrl(`${MODRINTH_SITE}/project/${row.projectId}`).catch(() => undefined),
          },
        ]
      : []),
    { label: 'Remove', icon: Trash2, danger: true, onSelect: () => actions.remove(row) },
  ];
  return (
    <div className={row.enabled ? 'content-row' : 'content-row content-row--disabled'}>
      <ContentIcon title={row.title} iconUrl={row.iconUrl} localIcon={row.localIcon} />
      <div className="grow content-text">
        <div className="content-title-row">
          <span className="content-title truncate">{row.title}</span>
          {row.source === 'local' && <span className="chip">Local file</span>}
          {update && <span className="chip chip--success">{`Update: ${update.newVersion}`}</span>}
        </div>
        <div className="content-sub truncate">{sub}</div>
      </div>
      {update && (
        <Button size="sm" onClick={() => actions.update(update)}>
          Update
        </Button>
      )}
      <Toggle label={row.enabled ? 'Disable' : 'Enable'} checked={row.enabled} onChange={(on) => actions.toggle(row, on)} />
      <Menu
        trigger={(t) => (
          <IconButton label="More" size="sm" ref={t.ref} onClick={t.onClick} aria-expanded={t.open}>
            <Ellipsis />
          </IconButton>
        )}
        items={menu}
      />
    </div>
  );
});
