import { Check, ImagePlus, Sparkles } from 'lucide-react';
import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { useStore } from 'zustand';

import { Button, classNames, Notice, Skeleton, useReply } from '../controls';
import { api, errorMessage, forgetAccountReplies, SettingsStore, toast, useCurrentAccount, useCurrentInstance } from '../store';
import type { CosmeticsStatus, QuarnCape } from '../store';
import { CapeThumb } from './CapeThumb';
import { capeFrames, loadCapeFrames, type CapeFrames } from './capeFrames';
import {
  applyLabel,
  appliedChoice,
  capesToPreload,
  choiceText,
  inGameText,
  sameChoice,
  type CapeChoice,
} from './panelModel';
import { prepareCapeUpload, type PreparedCape } from './prepareCapeUpload';

export interface QuarnCapePanelProps {
  // The page's 3D player shows the panel's choice now.
  previewing: boolean;
  // Asks the page to put these frames on its 3D player (null: no cape).
  onPreview: (frames: CapeFrames | null) => void;
}

const NONE: CapeChoice = { kind: 'none' };
const ACCEPTED = 'image/gif,image/png,image/webp,image/jpeg';

export function QuarnCapePanel({ previewing, onPreview }: QuarnCapePanelProps) {
  const account = useCurrentAccount();
  const instance = useCurrentInstance();
  const settings = useStore(SettingsStore, (s) => s.settings);
  const [status, setStatus] = useState<CosmeticsStatus | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [choice, setChoice] = useState<CapeChoice>(NONE);
  const [upload, setUpload] = useState<PreparedCape | null>(null);
  const [preparing, setPreparing] = useState(false);
  const [applying, setApplying] = useState(false);
  const [revision, setRevision] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const supported = useSupport(instance);

  // Read again for another account and after every change made here; the
  // capes it offers start decoding at once, into the run's cape frames.
  useReply(
    () => {
      setError(null);
      return api.cosmeticsStatus();
    },
    [account?.uuid, revision],
    {
      onReply: (s) => {
        setStatus(s);
        setChoice(appliedChoice(s));
        for (const cape of capesToPreload(s)) loadCapeFrames(cape).catch(() => undefined);
      },
      onError: (e) => setError(errorMessage(e)),
    },
  );
  const frames = useStore(capeFrames.replies);

  const framesOf = (c: CapeChoice): CapeFrames | null => {
    if (c.kind === 'upload') return upload;
    if (c.kind === 'current') return framesFor(frames, status?.cape);
    if (c.kind === 'preset') return framesFor(frames, status?.presets.find((p) => p.slug === c.slug)?.cape);
    return null;
  };

  // The player's own cape shows once its frames are there, unless the page
  // shows something else by then.
  const ownFrames = framesFor(frames, status?.cape);
  const previewingRef = useRef(previewing);
  previewingRef.current = previewing;
  useEffect(() => {
    if (!ownFrames || previewingRef.current || choice.kind === 'none') return;
    onPreview(framesOf(choice));
    // Only the arrival of the frames calls for it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ownFrames]);

  const pick = (c: CapeChoice) => {
    setChoice(c);
    onPreview(framesOf(c));
  };

  const onFile = async (e: ChangeEvent<HTMLInputElement>) => {
    const field = e.currentTarget;
    const file = field.files?.[0];
    if (!file) return;
    setPreparing(true);
    try {
      const prepared = await prepareCapeUpload(file);
      setUpload(prepared);
      setChoice({ kind: 'upload' });
      onPreview(prepared);
    } catch (err) {
      toast.error("Couldn't use that image", errorMessage(err));
    } finally {
      setPreparing(false);
      field.value = '';
    }
  };

  const applied = appliedChoice(status);
  const changed = !sameChoice(choice, applied);
  const signedIn = Boolean(account);

  const apply = async () => {
    setApplying(true);
    try {
      if (choice.kind === 'preset') await api.setQuarnCape({ preset: choice.slug });
      else if (choice.kind === 'upload' && upload)
        await api.setQuarnCape({ image: upload.png, frames: upload.frames.length, delay: upload.delay });
      else await api.setQuarnCape({});
      forgetAccountReplies();
      if (choice.kind === 'upload') setUpload(null);
      setRevision((r) => r + 1);
      if (choice.kind === 'none') toast.success('Quarn cape off');
      else toast.success('Quarn cape on', 'Players on Quarn see it within a minute. Rejoin a world to see it yourself.');
    } catch (err) {
      toast.error("Couldn't change your Quarn cape", errorMessage(err));
    } finally {
      setApplying(false);
    }
  };

  const isPreset = (cape: QuarnCape | null | undefined) => !!cape && !!status?.presets.some((p) => p.cape.id === cape.id);
  const pressed = (c: CapeChoice) => previewing && sameChoice(c, choice);
  const marker = (c: CapeChoice) => sameChoice(c, applied) && <span className="cape-active" aria-hidden="true" />;

  return (
    <section className="glass panel quarn-cape-panel">
      <div className="panel-head">
        <Sparkles />
        <h2>Quarn cape</h2>
        <span className="chip chip--accent">Free</span>
        <span className="spacer" />
        <Button size="sm" icon={ImagePlus} loading={preparing} onClick={() => input.current?.click()}>
          Upload GIF or image
        </Button>
        <input ref={input} type="file" accept={ACCEPTED} hidden onChange={onFile} data-cape-upload="" />
      </div>
      <p className="t-muted cape-panel-lead">
        Animated capes included. Everyone playing on Quarn sees yours, and a Quarn badge next to your name.
      </p>
      {error !== null ? (
        <Notice tone="warning">Couldn't reach Quarn's cape server: {error}</Notice>
      ) : !status ? (
        <div className="cape-row">
          {[0, 1, 2, 3, 4].map((i) => (
            <Skeleton key={i} w={54} h={72} r={12} />
          ))}
        </div>
      ) : (
        <>
          <div className="cape-row">
            <button type="button" className="cape-choice" aria-pressed={pressed(NONE)} onClick={() => pick(NONE)}>
              <span className="cape-none">None</span>
              {marker(NONE)}
            </button>
            {status.presets.map((p) => {
              const c: CapeChoice = { kind: 'preset', slug: p.slug };
              return (
                <button
                  key={p.slug}
                  type="button"
                  className="cape-choice"
                  aria-pressed={pressed(c)}
                  aria-label={p.name}
                  data-tip={p.name}
                  onClick={() => pick(c)}
                >
                  <CapeThumb frames={frames[p.cape.id]} />
                  {marker(c)}
                </button>
              );
            })}
            {status.cape && !isPreset(status.cape) && (
              <button
                type="button"
                className="cape-choice"
                aria-pressed={pressed({ kind: 'current' })}
                aria-label="Your cape"
                data-tip="Your cape"
                onClick={() => pick({ kind: 'current' })}
              >
                <CapeThumb frames={ownFrames} />
                {marker({ kind: 'current' })}
              </button>
            )}
            {upload && (
              <button
                type="button"
                className="cape-choice"
                aria-pressed={pressed({ kind: 'upload' })}
                aria-label="Your upload"
                data-tip="Your upload"
                onClick={() => pick({ kind: 'upload' })}
              >
                <CapeThumb frames={upload} />
              </button>
            )}
          </div>
          <div className="row cape-panel-line">
            <span className="t-muted truncate" data-cape-choice="">
              {choiceText(choice, status, upload?.frames.length ?? 0)}
            </span>
            <span className="spacer" />
            <Button
              size="sm"
              variant={signedIn && changed ? 'primary' : 'default'}
              icon={signedIn && !changed ? Check : undefined}
              loading={applying}
              disabled={!signedIn || !changed}
              onClick={apply}
            >
              {applyLabel(signedIn, changed)}
            </Button>
          </div>
          {instance && <InGameLine instance={instance} cosmeticsOn={settings?.cosmetics !== false} supported={supported} />}
        </>
      )}
    </section>
  );
}

function framesFor(all: Readonly<Record<string, CapeFrames>>, cape: QuarnCape | null | undefined): CapeFrames | null {
  return cape ? (all[cape.id] ?? null) : null;
}

function InGameLine(props: {
  instance: { name: string; loader: string; gameVersion: string };
  cosmeticsOn: boolean;
  supported: boolean | undefined;
}) {
  const text = inGameText(props.instance, props.cosmeticsOn, props.supported);
  return (
    <div className={classNames('of-ingame', text.on && 'of-ingame--on')}>
      {text.on && <Check aria-hidden="true" />}
      <span>
        {text.lead}
        {text.name && <b>{text.name}</b>}
      </span>
    </div>
  );
}

// Whether the current instance can show Quarn capes; unknown while asking.
function useSupport(instance: { id: string; loader: string; gameVersion: string } | undefined) {
  const loader = instance?.loader;
  const version = instance?.gameVersion;
  const answer = useReply(
    () =>
      loader === undefined || version === undefined
        ? null
        : api.cosmeticsSupported(loader, version).catch(() => false),
    [instance?.id, loader, version],
  );
  return answer.value;
}
