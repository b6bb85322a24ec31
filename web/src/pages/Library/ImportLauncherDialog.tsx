import { FolderSearch, HardDriveDownload } from 'lucide-react';
import { useState } from 'react';

import { Button, EmptyState, InstanceIcon, Modal, Notice, openFileDialog, Skeleton, useReply } from '../../controls';
import { api, errorMessage, InstancesStore, NavigationStore, toast } from '../../store';
import type { ExternalInstance } from '../../store';
import { groupBySource, importRowLine } from './libraryModel';

const LAUNCHERS = 'Prism, MultiMC, CurseForge, Modrinth App, ATLauncher, GDLauncher and the Minecraft Launcher';

// Closes at once: the import's task shows in the activity panel, and the
// page moves to the new instance when it lands.
export async function importFound(row: ExternalInstance): Promise<void> {
  const instances = InstancesStore.getState();
  try {
    const made = await api.importExternalInstance(row.path);
    await instances.refresh();
    NavigationStore.getState().navigate('instance', { id: made.id });
    await api.installInstance(made.id, false);
  } catch (e) {
    const message = errorMessage(e);
    if (message !== 'Cancelled') toast.error(`Couldn't import ${row.name}`, message);
    await instances.refresh().catch(() => undefined);
  }
}

function useScan(open: boolean) {
  const [rows, setRows] = useState<ExternalInstance[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  // Scans on opening, and in a chosen folder when asked again.
  const { reload } = useReply(
    (folder?: string | null) => {
      if (!open) return null;
      setRows(null);
      setError(null);
      return api.findExternalInstances(folder ?? null);
    },
    [open],
    {
      onReply: setRows,
      onError: (e) => {
        setRows([]);
        setError(errorMessage(e));
      },
    },
  );
  const scan = (folder: string | null) => void reload(folder);
  return { rows, error, scan };
}

export function ImportLauncherDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { rows, error, scan } = useScan(open);
  const choose = async () => {
    const folder = await openFileDialog({ directory: true, title: "Choose an instance folder or a launcher's folder" });
    if (typeof folder === 'string') scan(folder);
  };
  const start = (row: ExternalInstance) => {
    onClose();
    void importFound(row);
  };
  return (
    <Modal
      open={open}
      onClose={onClose}
      size="wide"
      icon={HardDriveDownload}
      title="Import from another launcher"
      description={`${LAUNCHERS}. Mods, config, packs, shaders and worlds are copied into a new Quarn instance; the original stays exactly as it is.`}
      footer={
        <>
          <Button variant="ghost" icon={FolderSearch} onClick={() => void choose()}>
            Choose folder…
          </Button>
          <span className="spacer" />
          <Button variant="ghost" onClick={onClose}>
            Close
          </Button>
        </>
      }
    >
      <div className="import-body">
        {error !== null && <Notice tone="danger">{error}</Notice>}
        {rows === null ? (
          <>
            <Skeleton h={56} r={12} />
            <Skeleton h={56} r={12} />
          </>
        ) : rows.length === 0 && error === null ? (
          <EmptyState icon={FolderSearch} title="No instances found">
            {`Quarn checked where ${LAUNCHERS} keep their instances. If yours are somewhere else, choose the folder.`}
          </EmptyState>
        ) : (
          groupBySource(rows).map(([source, group]) => (
            <section key={source} className="import-group">
              <div className="t-label">{source}</div>
              <div className="plan-list glass-inset">
                {group.map((row) => (
                  <ImportRow key={row.path} row={row} onImport={start} />
                ))}
              </div>
            </section>
          ))
        )}
      </div>
    </Modal>
  );
}

function ImportRow({ row, onImport }: { row: ExternalInstance; onImport: (row: ExternalInstance) => void }) {
  const again = row.importedAs !== null;
  return (
    <div className="plan-row import-row">
      <InstanceIcon icon={row.loader === 'vanilla' ? 'grass' : 'diamond'} size={36} />
      <div className="grow import-row-text">
        <div className="import-row-name truncate">{row.name}</div>
        <div className="import-row-line">{importRowLine(row)}</div>
      </div>
      {again && <span className="chip">Already imported</span>}
      <Button
        size="sm"
        variant={again ? 'ghost' : 'primary'}
        disabled={row.problem !== null}
        onClick={() => onImport(row)}
      >
        {again ? 'Import again' : 'Import'}
      </Button>
    </div>
  );
}
