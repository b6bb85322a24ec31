import { ChevronDown, HardDriveDownload, LayoutGrid, PackageOpen, Plus, Trash2 as Trash } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useStore } from 'zustand';

import { Button, ConfirmDialog, EmptyState, Menu, openFileDialog, SearchField, useReply } from '../../controls';
import { api, DialogStore, errorMessage, InstancesStore, NavigationStore, SettingsStore, toast } from '../../store';
import type { InstanceCover, InstanceView } from '../../store';
import { DuplicateInstanceDialog } from './DuplicateInstanceDialog';
import { ImportLauncherDialog } from './ImportLauncherDialog';
import { InstanceCard } from './InstanceCard';
import { countLine, coverKey, filterInstances } from './libraryModel';
import './library.css';

const newInstance = () => DialogStore.getState().set({ createInstance: true });

export async function importModpackFile() {
  const path = await openFileDialog({ filters: [{ name: 'Modrinth modpack', extensions: ['mrpack', 'zip'] }] });
  if (typeof path !== 'string') return;
  try {
    const made = await api.importModpackFile(path);
    await InstancesStore.getState().refresh();
    NavigationStore.getState().navigate('instance', { id: made.id });
  } catch (e) {
    toast.error("Couldn't import the modpack", errorMessage(e));
  }
}

function useCovers(instances: InstanceView[]) {
  const key = coverKey(instances);
  const [covers, setCovers] = useState<Record<string, InstanceCover>>({});
  // Read again when the instances' covers may have changed; the ones shown
  // stay until then.
  useReply(() => api.instanceCovers(), [key], { onReply: setCovers });
  return covers;
}

export function LibraryPage() {
  const instances = useStore(InstancesStore, (s) => s.instances);
  const [filter, setFilter] = useState('');
  const [deleting, setDeleting] = useState<InstanceView | null>(null);
  const [duplicating, setDuplicating] = useState<InstanceView | null>(null);
  const [busy, setBusy] = useState(false);
  const [importing, setImporting] = useState(false);
  const covers = useCovers(instances);
  const shown = useMemo(() => filterInstances(instances, filter), [instances, filter]);

  const confirmDelete = async () => {
    if (!deleting) return;
    setBusy(true);
    try {
      await api.deleteInstance(deleting.id);
      await InstancesStore.getState().refresh();
      await SettingsStore.getState().load();
      toast.info(`${deleting.name} was deleted`);
      setDeleting(null);
    } catch (e) {
      toast.error("Couldn't delete the instance", errorMessage(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="page">
      <div className="page-inner">
        <div className="page-head">
          <div className="grow">
            <h1 className="t-title">Library</h1>
            <div className="t-muted library-count">{countLine(instances.length)}</div>
          </div>
          <SearchField value={filter} onChange={setFilter} placeholder="Filter instances" style={{ width: 240 }} />
          <Menu
            trigger={(t) => (
              <Button ref={t.ref} onClick={t.onClick} icon={PackageOpen} iconRight={ChevronDown} aria-expanded={t.open}>
                Import
              </Button>
            )}
            items={[
              { label: 'From another launcher', icon: HardDriveDownload, onSelect: () => setImporting(true) },
              { label: 'Modrinth modpack file', icon: PackageOpen, onSelect: () => void importModpackFile() },
            ]}
          />
          <Button variant="primary" icon={Plus} onClick={newInstance}>
            New instance
          </Button>
        </div>
        {instances.length === 0 ? (
          <div className="glass library-empty">
            <EmptyState
              icon={LayoutGrid}
              title="No instances yet"
              action={
                <Button variant="primary" icon={Plus} onClick={newInstance}>
                  Create your first instance
                </Button>
              }
            >
              Create one for any Minecraft version, with or without mods, or install a modpack from Discover.
            </EmptyState>
          </div>
        ) : (
          <div className="instance-grid">
            {shown.map((i, n) => (
              <InstanceCard
                key={i.id}
                instance={i}
                index={n}
                cover={covers[i.id]}
                onDuplicate={setDuplicating}
                onDelete={setDeleting}
              />
            ))}
            <button type="button" className="instance-card instance-card--new" onClick={newInstance}>
              <span className="instance-card-new-icon">
                <Plus aria-hidden="true" />
              </span>
              New instance
            </button>
          </div>
        )}
      </div>
      <ConfirmDialog
        open={deleting !== null}
        danger
        icon={Trash}
        title={`Delete ${deleting?.name ?? ''}?`}
        description="This permanently removes the instance, including its worlds, mods and settings. Back it up first if you might want it later."
        confirmLabel="Delete forever"
        busy={busy}
        onConfirm={() => void confirmDelete()}
        onClose={() => setDeleting(null)}
      />
      <DuplicateInstanceDialog instance={duplicating} onClose={() => setDuplicating(null)} />
      <ImportLauncherDialog open={importing} onClose={() => setImporting(false)} />
    </div>
  );
}
