import { CircleArrowUp, RefreshCw } from 'lucide-react';
import { useStore } from 'zustand';

import { Button, Modal, Notice, ProgressBar, useAppVersion } from '../controls';
import { DialogStore, installUpdate, InstancesStore, releaseNoteLines, UpdaterStore } from '../store';
import './update-dialog.css';

function installLabel(status: string): string {
  if (status === 'downloading') return 'Downloading…';
  if (status === 'installing') return 'Restarting…';
  return 'Update & restart';
}

export function UpdateDialog() {
  const open = useStore(DialogStore, (s) => s.update);
  const { status, update, progress, error } = useStore(UpdaterStore);
  const gameRunning = useStore(InstancesStore, (s) => Object.keys(s.running).length > 0);
  // Asked once: the dialog host stays for the whole run.
  const running = useAppVersion();
  const busy = status === 'downloading' || status === 'installing';
  const close = () => {
    if (!busy) DialogStore.getState().set({ update: false });
  };
  const notes = releaseNoteLines(update?.body);

  return (
    <Modal
      open={open && update !== null}
      onClose={close}
      dismissable={!busy}
      icon={<CircleArrowUp />}
      title={`Quarn ${update?.version ?? ''} is ready`}
      description={
        running !== null ? `You have ${running}. Your instances, worlds and settings stay exactly as they are.` : undefined
      }
      footer={
        <>
          {!busy && (
            <Button variant="ghost" onClick={close}>
              Later
            </Button>
          )}
          <Button
            variant="primary"
            icon={<RefreshCw />}
            loading={busy}
            disabled={busy || gameRunning}
            onClick={() => void installUpdate()}
          >
            {installLabel(status)}
          </Button>
        </>
      }
    >
      <div className="col" style={{ gap: 14 }}>
        {notes.length > 0 && (
          <div className="update-notes glass-inset">
            <div className="t-label">What's new</div>
            <ul>
              {notes.map((line, i) => (
                <li key={i}>{line}</li>
              ))}
            </ul>
          </div>
        )}
        {busy && (
          <div className="col" style={{ gap: 6 }}>
            <ProgressBar value={status === 'installing' ? 1 : progress} label="Update download" />
            <div className="t-faint" style={{ fontSize: 'var(--fs-sm)' }}>
              {status === 'installing'
                ? 'Installing. Quarn will close and reopen by itself.'
                : 'Downloading and checking the signature…'}
            </div>
          </div>
        )}
        {gameRunning && !busy && <Notice tone="warning">Close Minecraft first. Updating restarts Quarn.</Notice>}
        {status === 'error' && error && <Notice tone="danger">The update didn't go through: {error}</Notice>}
      </div>
    </Modal>
  );
}
