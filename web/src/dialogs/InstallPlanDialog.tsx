import { useEffect, useRef, useState } from 'react';
import { PackagePlus } from 'lucide-react';
import { api, errorMessage, formatBytes, toast } from '../store';
import type { InstallPlan } from '../store';
import { Button, Modal, Notice, OutsideImage } from '../controls';
import { canInstallPlan, planDescription, plannedFileChip, planNotices } from './planView';

export interface InstallPlanDialogProps {
  open: boolean;
  title?: string;
  plan?: InstallPlan;
  onClose: () => void;
}

export function InstallPlanDialog({ open, title: givenTitle, plan: given, onClose }: InstallPlanDialogProps) {
  // The last plan stays on screen while the dialog animates out.
  const last = useRef<{ title: string; plan: InstallPlan } | null>(null);
  if (open && given) last.current = { title: givenTitle ?? '', plan: given };
  const shown = last.current;

  // The box counts only for the plan it was ticked for.
  const [acknowledgedPlan, setAcknowledgedPlan] = useState<InstallPlan | null>(null);
  if (!open && acknowledgedPlan) setAcknowledgedPlan(null);
  const [starting, setStarting] = useState(false);
  useEffect(() => setStarting(false), [shown?.plan]);

  if (!shown) return null;
  const { plan, title } = shown;
  const hasFiles = plan.files.length > 0;
  const { conflicts, needsAcknowledgement, notes } = planNotices(plan);
  const acknowledged = acknowledgedPlan === plan;

  async function install() {
    if (starting || !canInstallPlan(plan, acknowledged)) return;
    setStarting(true);
    try {
      await api.applyPlan(plan);
    } catch (e) {
      toast.error("Couldn't start the install", errorMessage(e));
      setStarting(false);
      return;
    }
    setStarting(false);
    onClose();
  }

  const footer = (
    <>
      <Button variant="ghost" onClick={onClose}>
        {hasFiles ? 'Cancel' : 'Close'}
      </Button>
      {hasFiles && (
        <Button variant="primary" loading={starting} disabled={!canInstallPlan(plan, acknowledged)} onClick={install}>
          Install
        </Button>
      )}
    </>
  );

  return (
    <Modal
      open={open && given !== undefined}
      onClose={onClose}
      icon={<PackagePlus />}
      title={title}
      description={planDescription(plan)}
      footer={footer}
    >
      <div className="col" style={{ gap: 'var(--s-3)' }}>
        {conflicts.map((text, i) => (
          <Notice key={`c${i}`} tone="danger">
            {text}
          </Notice>
        ))}
        {needsAcknowledgement && (
          <label className="row">
            <input
              type="checkbox"
              style={{ accentColor: 'var(--accent)' }}
              checked={acknowledged}
              onChange={(e) => setAcknowledgedPlan(e.target.checked ? plan : null)}
            />
            <span>I understand — install anyway</span>
          </label>
        )}
        {notes.map((note, i) => (
          <Notice key={`n${i}`} tone={note.tone}>
            {note.text}
          </Notice>
        ))}
        {hasFiles && (
          <div className="plan-list glass-inset">
            {plan.files.map((file) => {
              const chip = plannedFileChip(file);
              return (
                <div key={`${file.projectId}/${file.versionId}`} className="plan-row">
                  <OutsideImage
                    src={file.iconUrl}
                    alt=""
                    width={36}
                    height={36}
                    fallback={<div className="plan-icon-fallback" />}
                  />
                  <div className="col grow" style={{ gap: 2, minWidth: 0 }}>
                    <div className="truncate">{file.title}</div>
                    <div className="t-faint t-num">
                      {file.versionNumber} · {formatBytes(file.size)}
                    </div>
                  </div>
                  <span className={chip.className}>{chip.label}</span>
                </div>
              );
            })}
          </div>
        )}
      </div>
    </Modal>
  );
}

export default InstallPlanDialog;
