import { CircleX, Copy, FolderOpen, Gamepad2, ScrollText } from 'lucide-react';
import { useStore } from 'zustand';
import { Button, Modal, Notice, useReply } from '../controls';
import { api, errorMessage, formatDuration, InstancesStore, NavigationStore, toast } from '../store';
import type { GameExited } from '../store';
import { crashHints } from './crashHints';
import { crashCopyText, crashHintText, crashLog } from './crashText';
import { playInstance } from './playInstance';
import './crash-dialog.css';

interface CrashDialogProps {
  open?: boolean;
  // The exit being reported; a second crash while the dialog is open
  // replaces its content.
  exit: GameExited | null;
  onClose: () => void;
}

export function CrashDialog({ open, exit, onClose: close }: CrashDialogProps) {
  const report = useCrashReport(exit);
  const name = useStore(InstancesStore, (s) => s.instances.find((i) => i.id === exit?.instanceId)?.name);

  return (
    <Modal
      open={(open ?? true) && Boolean(exit)}
      onClose={close}
      size="wide"
      icon={<CircleX />}
      iconTone="danger"
      title={exit ? `${name ?? 'Minecraft'} crashed` : undefined}
      description={exit ? describeExit(exit) : undefined}
      footer={exit ? <CrashFooter exit={exit} report={report} close={close} /> : undefined}
    >
      {exit && <CrashBody exit={exit} report={report} />}
    </Modal>
  );
}

// The report's text once read; null while reading, when there is none or
// when it can't be read (the output tail stands in then).
function useCrashReport(exit: GameExited | null): string | null {
  const report = useReply(() => (exit?.crashReport ? api.readCrashReport(exit.crashReport) : null), [exit]);
  return report.value ?? null;
}

function describeExit(exit: GameExited): string {
  const code = exit.code ?? 'unknown';
  return `Exit code ${code} after ${formatDuration(exit.playedSecs ?? 0)}.`;
}

function CrashBody({ exit, report }: { exit: GameExited; report: string | null }) {
  return (
    <div className="col">
      {crashHints(crashHintText(report, exit)).map((hint) => (
        <Notice key={hint} tone="warning">
          {hint}
        </Notice>
      ))}
      <pre className="crash-log selectable">{crashLog(report, exit)}</pre>
    </div>
  );
}

function CrashFooter({ exit, report, close }: { exit: GameExited; report: string | null; close: () => void }) {
  const openReports = () =>
    api.openInstanceFolder(exit.instanceId, 'crash-reports').catch((e: unknown) => {
      toast.error("Couldn't open the folder", errorMessage(e));
    });
  const copy = () =>
    navigator.clipboard.writeText(crashCopyText(report, exit)).then(
      () => toast.success('Copied to clipboard'),
      (e: unknown) => toast.error("Couldn't copy to the clipboard", errorMessage(e)),
    );
  const viewLogs = () => {
    close();
    NavigationStore.getState().navigate('instance', { id: exit.instanceId, tab: 'logs' });
  };
  const tryAgain = () => {
    close();
    void playInstance(exit.instanceId);
  };
  return (
    <>
      {exit.crashReport && (
        <Button variant="ghost" icon={<FolderOpen />} onClick={openReports} style={{ marginRight: 'auto' }}>
          Crash reports folder
        </Button>
      )}
      <Button variant="ghost" icon={<Copy />} onClick={copy}>
        Copy
      </Button>
      <Button icon={<ScrollText />} onClick={viewLogs}>
        View logs
      </Button>
      <Button variant="primary" icon={<Gamepad2 />} onClick={tryAgain}>
        Try again
      </Button>
    </>
  );
}
