import { Archive, ArrowLeft, Ellipsis, FileDown, FolderOpen, Trash2, Wrench } from 'lucide-react';
import { useState } from 'react';

import { ConfirmDialog, IconButton, InstanceIcon, Menu } from '../../controls';
import {
  api,
  errorMessage,
  formatDuration,
  formatRelativeTimeInText,
  InstancesStore,
  LoaderLabels,
  NavigationStore,
  SettingsStore,
  toast,
} from '../../store';
import type { InstanceView } from '../../store';
import { PlayButton } from '../../play/PlayButton';
import { ExportModpackDialog } from './ExportModpackDialog';

export function repairInstance(id: string) {
  api.installInstance(id, true).catch((e: unknown) => toast.error('Repair failed', errorMessage(e)));
}

export function backUpInstance(id: string) {
  api.backupInstance(id).then(
    (path) => toast.success('Backup saved', path),
    (e: unknown) => toast.error('Backup failed', errorMessage(e)),
  );
}

function playedText(i: InstanceView): string {
  const played = i.lastPlayed ? `Played ${formatRelativeTimeInText(i.lastPlayed)}` : 'Never played';
  return i.playTimeSecs > 0 ? `${played} · ${formatDuration(i.playTimeSecs)} total` : played;
}

export function InstanceHeader({ instance }: { instance: InstanceView }) {
  const [asking, setAsking] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [exporting, setExporting] = useState(false);
  const loader = LoaderLabels[instance.loader] ?? instance.loader;

  const remove = async () => {
    setDeleting(true);
    try {
      await api.deleteInstance(instance.id);
      await InstancesStore.getState().refresh();
      await SettingsStore.getState().load();
      NavigationStore.getState().navigate('library');
    } catch (e) {
      toast.error("Couldn't delete", errorMessage(e));
    } finally {
      setDeleting(false);
    }
  };

  return (
    <div className="instance-head">
      <IconButton label="Back" tipPos="bottom" onClick={() => NavigationStore.getState().back()}>
        <ArrowLeft />
      </IconButton>
      <InstanceIcon icon={instance.icon} size={64} />
      <div className="grow instance-head-text">
        <h1 className="t-title truncate">{instance.name}</h1>
        <div className="instance-head-facts">
          <span className="chip">Minecraft {instance.gameVersion}</span>
          <span className={instance.loader === 'vanilla' ? 'chip' : 'chip chip--accent'}>
            {instance.loaderVersion ? `${loader} ${instance.loaderVersion}` : loader}
          </span>
          {instance.modpack && <span className="chip">{instance.modpack.title}</span>}
          <span className="t-faint">{playedText(instance)}</span>
        </div>
      </div>
      <PlayButton instance={instance} size="md" />
      <IconButton label="Open game folder" onClick={() => void api.openInstanceFolder(instance.id).catch(() => undefined)}>
        <FolderOpen />
      </IconButton>
      <Menu
        trigger={(t) => (
          <IconButton label="More actions" ref={t.ref} onClick={t.onClick} aria-expanded={t.open}>
            <Ellipsis />
          </IconButton>
        )}
        items={[
          { label: 'Repair files', icon: Wrench, disabled: instance.running, onSelect: () => repairInstance(instance.id) },
          { label: 'Back up', icon: Archive, onSelect: () => backUpInstance(instance.id) },
          { label: 'Export as modpack', icon: FileDown, onSelect: () => setExporting(true) },
          {
            label: 'Delete',
            icon: Trash2,
            danger: true,
            separatorBefore: true,
            disabled: instance.running,
            onSelect: () => setAsking(true),
          },
        ]}
      />
      <ConfirmDialog
        open={asking}
        danger
        icon={Trash2}
        title={`Delete ${instance.name}?`}
        description="This permanently removes the instance, including its worlds, mods and settings."
        confirmLabel="Delete forever"
        busy={deleting}
        onConfirm={() => void remove()}
        onClose={() => setAsking(false)}
      />
      <ExportModpackDialog instance={instance} open={exporting} onClose={() => setExporting(false)} />
    </div>
  );
}
