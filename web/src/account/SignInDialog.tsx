import { useEffect, useState } from 'react';
import { Copy, ExternalLink, ShieldCheck } from 'lucide-react';

import { Button, Modal, Notice, Spinner, useReply } from '../controls';
import { listen } from '../shell';
import { api, errorMessage, parseError, toast, type SignInStart } from '../store';
import { formatCountdown } from './countdown';
import './sign-in-dialog.css';

interface Props {
  open: boolean;
  onClose: () => void;
}

async function copyCode(code: string): Promise<void> {
  await navigator.clipboard.writeText(code);
}

function useSignIn(open: boolean) {
  const [start, setStart] = useState<SignInStart | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [secondsLeft, setSecondsLeft] = useState(0);
  // Each opening (and each retry) starts a new sign-in; closing drops the
  // one on its way.
  const { reload: begin } = useReply(
    () => {
      setError(null);
      setStart(null);
      setBusy(open);
      return open ? api.beginSignIn() : null;
    },
    [open],
    {
      onReply: (reply) => {
        setStart(reply);
        setSecondsLeft(reply.expiresIn);
        setBusy(false);
      },
      onError: (e) => {
        setError(parseError(e).message);
        setBusy(false);
      },
    },
  );

  useEffect(() => {
    if (!open) return;
    const off = listen('auth://error', (e) => {
      setError(String(e.payload));
      setStart(null);
    });
    return () => {
      off.then((stop) => stop());
    };
  }, [open]);

  const showing = start !== null && error === null;
  useEffect(() => {
    if (!showing) return;
    const timer = setInterval(() => setSecondsLeft((s) => Math.max(0, s - 1)), 1000);
    return () => clearInterval(timer);
  }, [showing]);

  return { start: showing ? start : null, error, busy, secondsLeft, retry: () => void begin() };
}

function CodeBody({ start, secondsLeft }: { start: SignInStart; secondsLeft: number }) {
  const copy = () =>
    copyCode(start.userCode).then(
      () => toast.success('Code copied'),
      () => {},
    );
  const openPage = async () => {
    await copyCode(start.userCode).catch(() => {});
    try {
      await api.openUrl(start.verificationUri);
    } catch (e) {
      toast.error("Couldn't open the browser", errorMessage(e));
    }
  };
  return (
    <div className="col" style={{ gap: 16, alignItems: 'stretch' }}>
      <p className="t-muted">Open the Microsoft page and enter this code:</p>
      <button
        type="button"
        className="device-code"
        data-tip="Click to copy"
        onClick={copy}
        style={{ display: 'flex', alignItems: 'center', justifyContent: 'center', gap: 14 }}
      >
        <span>{start.userCode}</span>
        <Copy />
      </button>
      <Button variant="primary" size="lg" icon={<ExternalLink />} onClick={openPage}>
        Copy code &amp; open Microsoft
      </Button>
      <div className="row t-faint">
        <Spinner size={14} />
        <span>Waiting for you to finish… code expires in {formatCountdown(secondsLeft)}</span>
      </div>
    </div>
  );
}

export function SignInDialog({ open, onClose }: Props) {
  const { start, error, busy, secondsLeft, retry } = useSignIn(open);
  const close = () => {
    api.cancelSignIn().catch(() => {});
    onClose();
  };
  let body;
  if (error !== null) {
    body = (
      <div className="col" style={{ gap: 14, alignItems: 'flex-start' }}>
        <Notice tone="danger">{error}</Notice>
        <Button variant="primary" loading={busy} onClick={retry}>
          Try again
        </Button>
      </div>
    );
  } else if (start) {
    body = <CodeBody start={start} secondsLeft={secondsLeft} />;
  } else {
    body = (
      <div className="row">
        <Spinner />
        <span>Contacting Microsoft…</span>
      </div>
    );
  }
  return (
    <Modal
      open={open}
      onClose={close}
      icon={<ShieldCheck />}
      title="Sign in with Microsoft"
      description="You sign in on Microsoft's own website. Quarn never sees or stores your password."
    >
      {body}
    </Modal>
  );
}
