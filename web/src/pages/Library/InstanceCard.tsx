import { Archive, Copy, Ellipsis, FolderOpen, Trash2 } from 'lucide-react';
import { motion } from 'motion/react';
import { useStore } from 'zustand';

import { classNames, IconButton, InstanceIcon, Menu } from '../../controls';
import {
  api,
  assetUrl,
  errorMessage,
  formatDuration,
  formatRelativeTime,
  NavigationStore,
  SettingsStore,
  toast,
} from '../../store';
import type { InstanceCover, InstanceView } from '../../store';
import { PlayButton } from '../../play/PlayButton';
import { cardMeta } from './libraryModel';

export interface InstanceCardProps {
  instance: InstanceView;
  cover?: InstanceCover;
  index: number;
  onDuplicate: (i: InstanceView) => void;
  onDelete: (i: InstanceView) => void;
}

export function backUp(instance: InstanceView) {
  api.backupInstance(instance.id).then(
    (path) => toast.success('Backup saved', path),
    (e: unknown) => toast.error('Backup failed', errorMessage(e)),
  );
}

function stats(i: InstanceView): string[] {
  const played = i.lastPlayed ? formatRelativeTime(i.lastPlayed) : i.installedVersion ? 'Never played' : 'Not installed';
  return i.playTimeSecs > 0 ? [played, formatDuration(i.playTimeSecs)] : [played];
}

export function InstanceCard({ instance, cover, index, onDuplicate, onDelete }: InstanceCardProps) {
  const selected = useStore(SettingsStore, (s) => s.settings?.selectedInstance === instance.id);
  const open = () => {
    SettingsStore.getState().update({ selectedInstance: instance.id });
    NavigationStore.getState().navigate('instance', { id: instance.id });
  };
  return (
    <motion.div
      layout
      className={classNames('instance-card glass', selected && 'instance-card--selected')}
      initial={{ opacity: 0, y: 12 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ type: 'spring', stiffness: 320, damping: 30, delay: index * 0.035 }}
    >
      <button type="button" className="instance-card-main" onClick={open}>
        <span className="sr-only">Open</span>
        <div className="instance-cover">
          {cover ? (
            <img
              className={`instance-cover-img instance-cover-img--${cover.kind}`}
              src={assetUrl(cover.path)}
              loading="lazy"
              decoding="async"
              alt=""
            />
          ) : (
            <div className="instance-cover-art" />
          )}
          {instance.running && <span className="chip chip--success instance-cover-chip">Running</span>}
        </div>
        <div className="instance-card-body">
          <InstanceIcon icon={instance.icon} size={52} className="instance-card-icon" />
          <div className="instance-card-name truncate">{instance.name}</div>
          <div className="instance-card-meta truncate">{cardMeta(instance)}</div>
          <div className="instance-card-stats">
            {stats(instance).map((s) => (
              <span key={s}>{s}</span>
            ))}
          </div>
        </div>
      </button>
      <div className="instance-card-actions">
        <PlayButton instance={instance} size="sm" />
        <span className="spacer" />
        <IconButton label="Open folder" size="sm" onClick={() => void api.openInstanceFolder(instance.id).catch(() => undefined)}>
          <FolderOpen />
        </IconButton>
        <Menu
          trigger={(t) => (
            <IconButton label="More" size="sm" ref={t.ref} onClick={t.onClick} aria-expanded={t.open}>
              <Ellipsis />
            </IconButton>
          )}
          items={[
            { label: 'Duplicate', icon: Copy, onSelect: () => onDuplicate(instance) },
            { label: 'Back up', icon: Archive, onSelect: () => backUp(instance) },
            {
              label: 'Delete',
              icon: Trash2,
              danger: true,
              disabled: instance.running,
              separatorBefore: true,
              onSelect: () => onDelete(instance),
            },
          ]}
        />
      </div>
    </motion.div>
  );
}
