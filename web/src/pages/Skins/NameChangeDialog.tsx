import { ArrowRight, AtSign, Check, Search, X } from 'lucide-react';
import { useState, type FormEvent } from 'react';

import { Button, Modal, Notice, Skeleton, TextField, useReply } from '../../controls';
import { AccountsStore, api, errorMessage, forgetAccountReplies, toast } from '../../store';
import type { ProfileView } from '../../store';
import { formatLongDate, nameProblem } from './names';
import { CHECK_WANT, namesToCheck, verdictOf, verdictText, type Verdict } from './nameVerdict';

const THIRTY_DAYS_MS = 30 * 86_400_000;

export interface NameChangeDialogProps {
  open: boolean;
  current: string;
  onClose: () => void;
  onChanged: (profile: ProfileView) => void;
}

export function NameChangeDialog(props: NameChangeDialogProps) {
  // Each opening starts afresh.
  return props.open ? <NameChangeSteps {...props} /> : <Modal open={false} onClose={props.onClose} />;
}

function NameChangeSteps({ current, onClose, onChanged }: NameChangeDialogProps) {
  const asked = useReply(() => api.nameChangeInfo(), []);
  const info = asked.value ?? null;
  const infoError = asked.failed ? errorMessage(asked.error) : null;
  const [input, setInput] = useState('');
  const [verdict, setVerdict] = useState<Verdict | null>(null);
  const [checking, setChecking] = useState(false);
  const [checkError, setCheckError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState<string | null>(null);
  const [changing, setChanging] = useState(false);

  const allowed = info?.allowed === true;

  const check = async (e: FormEvent) => {
    e.preventDefault();
    const wanted = input.trim();
    if (!wanted) return;
    setChecking(true);
    setCheckError(null);
    try {
      const result = await api.checkNames(namesToCheck(wanted, current), CHECK_WANT);
      setVerdict(verdictOf(wanted, current, result));
    } catch (err) {
      setCheckError(errorMessage(err));
    } finally {
      setChecking(false);
    }
  };

  const change = async () => {
    if (!confirming) return;
    setChanging(true);
    try {
      const profile = await api.changeName(confirming);
      forgetAccountReplies();
      onChanged(profile);
      void AccountsStore.getState().refresh().catch(() => undefined);
      toast.success(`You're ${profile.name} now`, 'Rejoin servers and worlds to show the new name.');
      onClose();
    } catch (err) {
      toast.error("Couldn't change your name", errorMessage(err));
    } finally {
      setChanging(false);
    }
  };

  if (confirming)
    return (
      <Modal
        open
        onClose={onClose}
        title="Change your name?"
        icon={AtSign}
        footer={
          <>
            <Button variant="ghost" disabled={changing} onClick={() => setConfirming(null)}>
              Back
            </Button>
            <Button variant="primary" loading={changing} onClick={change}>
              Change to {confirming}
            </Button>
          </>
        }
      >
        <div className="col">
          <div className="name-swap">
            <span className="t-faint">{current}</span>
            <ArrowRight className="name-swap-arrow" aria-hidden="true" />
            <b>{confirming}</b>
          </div>
          <p className="t-muted">
            Mojang allows one name change every 30 days, so you won't be able to change it again until{' '}
            <b>{formatLongDate(Date.now() + THIRTY_DAYS_MS)}</b>. Your skin, capes, worlds and friends stay the same.
          </p>
        </div>
      </Modal>
    );

  const trimmed = input.trim();
  const problem = nameProblem(trimmed);
  const shownVerdict = verdict ? verdictText(verdict) : null;
  return (
    <Modal
      open
      onClose={onClose}
      title="Change your name"
      description="Quarn checks names with Mojang and suggests close ones that are still free."
      icon={AtSign}
      footer={
        <Button variant="ghost" onClick={onClose}>
          Close
        </Button>
      }
    >
      <div className="col name-change">
        {infoError && <Notice tone="warning">{infoError}</Notice>}
        {info && !info.allowed && (
          <Notice tone="warning">
            {'You changed your name recently. '}
            {info.nextChangeAt !== null
              ? `Mojang lets you change it again on ${formatLongDate(info.nextChangeAt)}.`
              : "Mojang doesn't allow another change yet. You can still look for names now."}
          </Notice>
        )}
        <form className="row" onSubmit={check}>
          <TextField className="grow" icon={AtSign} value={input} onChange={setInput} placeholder="New name" autoFocus />
          <Button type="submit" variant="primary" icon={Search} loading={checking} disabled={!trimmed}>
            Check
          </Button>
        </form>
        {problem && verdict?.name !== trimmed && <p className="t-faint name-problem">{problem}</p>}
        {checkError && <Notice tone="warning">{checkError}</Notice>}
        {checking && !verdict && <Skeleton h={46} />}
        {verdict && shownVerdict && (
          <>
            <div className={`name-verdict name-verdict--${shownVerdict.tone}`}>
              {shownVerdict.tone === 'ok' ? <Check /> : shownVerdict.tone === 'bad' ? <X /> : <AtSign />}
              <span className="grow">{shownVerdict.text}</span>
              {verdict.status === 'available' && (
                <Button size="sm" variant="primary" disabled={!allowed} onClick={() => setConfirming(verdict.name)}>
                  Use this name
                </Button>
              )}
            </div>
            <div className="t-label">{verdict.status === 'available' ? 'Also free' : 'Close names that are free'}</div>
            {verdict.ideas.length > 0 ? (
              <div className="name-ideas">
                {verdict.ideas.map((idea) => (
                  <button
                    key={idea}
                    type="button"
                    className="name-idea"
                    disabled={!allowed}
                    data-tip={allowed ? 'Use this name' : undefined}
                    onClick={() => setConfirming(idea)}
                  >
                    {idea}
                  </button>
                ))}
              </div>
            ) : (
              !verdict.limited && (
                <p className="t-faint">Nothing free close to that. Try a slightly different name.</p>
              )
            )}
            {verdict.limited && (
              <p className="t-faint">Mojang paused name checks for a moment. Check again in a minute for more ideas.</p>
            )}
          </>
        )}
      </div>
    </Modal>
  );
}
