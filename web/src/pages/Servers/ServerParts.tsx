import { Copy, Eye, EyeOff, MoreHorizontal, Pencil, Trash2 } from 'lucide-react';

import { classNames, IconButton, Menu, type MenuItem } from '../../controls';
import { api, errorMessage, toast } from '../../store';
import type { ServerEntry, ServerStatus } from '../../store';
import { pingLevel, playersTip } from './serverModel';

export function ServerFavicon({ name, status, size }: { name: string; status: ServerStatus | null; size: number }) {
  if (status?.favicon)
    return <img className="server-favicon" src={status.favicon} alt="" style={{ width: size, height: size }} />;
  return (
    <div
      className="server-favicon server-favicon--empty"
      style={{ width: size, height: size, fontSize: Math.round(size * 0.42) }}
      aria-hidden="true"
    >
      {[...name.trim()][0]?.toUpperCase() ?? ''}
    </div>
  );
}

export function PingBars({ ms }: { ms: number }) {
  const level = pingLevel(ms);
  return (
    <span className={`ping ping--${level}`} data-tip={`${ms} ms`} aria-label={`${ms} ms ping`} role="img">
      {[5, 8, 11, 14].map((h, i) => (
        <span key={h} className={classNames('ping-bar', i < level && 'on')} style={{ height: h }} />
      ))}
    </span>
  );
}

export function PlayersPill({ status }: { status: ServerStatus }) {
  const tip = playersTip(status.playersOnline, status.playersMax);
  return (
    <span className="players-pill t-num" data-tip={tip}>
      <span className="live-dot" aria-hidden="true" />
      {status.playersOnline.toLocaleString()}
    </span>
  );
}

export interface RowActions {
  onEdit: (row: ServerEntry) => void;
  onRemove: (row: ServerEntry) => void;
  onChanged: () => void;
}

async function setHidden(row: ServerEntry, hidden: boolean, onChanged: () => void) {
  try {
    await api.setServerHidden(row.id, hidden);
    onChanged();
    if (hidden) toast.info(`${row.name} hidden`, 'Show hidden servers at the bottom of the page.');
  } catch (e) {
    toast.error("Couldn't update", errorMessage(e));
  }
}

export function rowMenuItems(row: ServerEntry, actions: RowActions): MenuItem[] {
  const own = !row.featured;
  const items: MenuItem[] = [
    {
      label: 'Copy address',
      icon: Copy,
      onSelect: () =>
        void navigator.clipboard
          ?.writeText(row.address)
          .then(() => toast.success('Address copied', row.address))
          .catch(() => undefined),
    },
  ];
  if (own) items.push({ label: 'Edit', icon: Pencil, onSelect: () => actions.onEdit(row) });
  items.push(
    row.hidden
      ? { label: 'Show again', icon: Eye, onSelect: () => void setHidden(row, false, actions.onChanged) }
      : { label: 'Hide', icon: EyeOff, onSelect: () => void setHidden(row, true, actions.onChanged) },
  );
  if (own)
    items.push({ label: 'Remove', icon: Trash2, danger: true, separatorBefore: true, onSelect: () => actions.onRemove(row) });
  return items;
}

export function RowMenu({ row, actions }: { row: ServerEntry; actions: RowActions }) {
  return (
    <Menu
      items={rowMenuItems(row, actions)}
      trigger={({ ref, onClick, open }) => (
        <IconButton ref={ref} label="More" size="sm" aria-expanded={open} onClick={onClick}>
          <MoreHorizontal />
        </IconButton>
      )}
    />
  );
}
