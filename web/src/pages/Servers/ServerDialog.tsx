import { Server, Users } from 'lucide-react';
import { useEffect, useState } from 'react';

import { Button, Modal, Notice, TextField, useReply } from '../../controls';
import { api, errorMessage } from '../../store';
import type { ServerEntry, ServerStatus } from '../../store';
import { MotdText } from './MotdText';
import { versionText } from './motd';
import { ServerFavicon } from './ServerParts';
import { wantsPreview } from './serverModel';

export type DialogTarget = 'new' | ServerEntry | null;

const PreviewDelayMs = 550;

type Preview = { status: ServerStatus } | { error: string } | null;

// The live answer for the typed address, asked 550 ms after the last key; an
// answer for an address that has changed since, or after closing, is dropped.
function usePreview(address: string, open: boolean): Preview {
  // The address once its wait is over, while the dialog stays open.
  const [due, setDue] = useState<string | null>(null);
  useEffect(() => {
    setDue(null);
    if (!open || !wantsPreview(address)) return;
    const timer = setTimeout(() => setDue(address), PreviewDelayMs);
    return () => clearTimeout(timer);
  }, [address, open]);
  const ping = useReply(() => (due === null ? null : api.pingServer(due.trim())), [due]);
  if (due === null || due !== address) return null;
  if (ping.failed) return { error: errorMessage(ping.error) };
  return ping.value ? { status: ping.value } : null;
}

export function ServerDialog({
  target,
  onClose,
  onSaved,
}: {
  target: DialogTarget;
  onClose: () => void;
  onSaved: (address: string) => void;
}) {
  const open = target !== null;
  const editing = target !== null && target !== 'new' ? target : null;
  const [address, setAddress] = useState('');
  const [name, setName] = useState('');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const preview = usePreview(address, open);

  useEffect(() => {
    if (target === null) return;
    const shown = target === 'new' ? null : target;
    setAddress(shown?.address ?? '');
    setName(shown?.name ?? '');
    setError(null);
  }, [target]);

  const save = async () => {
    if (address.trim() === '' || saving) return;
    const sentName = name.trim() || address.trim();
    setSaving(true);
    try {
      if (editing) await api.editServer(editing.id, sentName, address);
      else await api.addServer(sentName, address);
      onSaved(address.trim());
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setSaving(false);
    }
  };
  const onKey = (e: { key: string }) => e.key === 'Enter' && void save();

  return (
    <Modal
      open={open}
      onClose={onClose}
      icon={Server}
      title={editing ? 'Edit server' : 'Add a server'}
      description="Any Java Edition server address works, with or without a port."
      footer={
        <>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" loading={saving} disabled={address.trim() === ''} onClick={() => void save()}>
            {editing ? 'Save' : 'Add server'}
          </Button>
        </>
      }
    >
      <div className="col server-dialog">
        <label className="col server-field">
          <span className="t-label">Address</span>
          <TextField
            value={address}
            onChange={setAddress}
            icon={Server}
            placeholder="play.example.com"
            autoFocus
            data-autofocus
            aria-label="Address"
            onKeyDown={onKey}
          />
        </label>
        <label className="col server-field">
          <span className="t-label">Name</span>
          <TextField
            value={name}
            onChange={setName}
            placeholder={address.trim() || 'My server'}
            aria-label="Name"
            onKeyDown={onKey}
          />
        </label>
        {preview && 'status' in preview && (
          <div className="server-preview glass-inset">
            <ServerFavicon name={name.trim() || address.trim()} status={preview.status} size={44} />
            <div className="col grow server-preview-text">
              <MotdText value={preview.status.motd} className="motd--left" />
              <div className="row t-faint server-preview-line">
                <Users aria-hidden="true" />
                {preview.status.playersOnline.toLocaleString()} online · {versionText(preview.status.version)} ·{' '}
                {preview.status.latencyMs} ms
              </div>
            </div>
          </div>
        )}
        {preview && 'error' in preview && <Notice tone="warning">{preview.error} You can still add it.</Notice>}
        {error !== null && <Notice tone="danger">{error}</Notice>}
      </div>
    </Modal>
  );
}
