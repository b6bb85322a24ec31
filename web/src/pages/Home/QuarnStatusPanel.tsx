import { Sparkles } from 'lucide-react';
import { useStore } from 'zustand';
import { Skeleton } from '../../controls';
import { AccountsStore, currentAccount, NavigationStore, SettingsStore } from '../../store';
import type { QuarnCape } from '../../store';
import { CapeThumb } from '../../cape/CapeThumb';
import { useCapeFrames } from '../../cape/capeFrames';
import type { QuarnStatus } from './useQuarnStatus';

export function QuarnStatusPanel({ status }: { status: QuarnStatus }) {
  const loaded = status !== null && status !== 'error' ? status : null;
  const online = loaded?.online;

  return (
    <section className="glass panel">
      <div className="panel-head">
        <Sparkles />
        <h2>Quarn</h2>
        <span className="spacer" />
        {online != null && online > 0 && <span className="quarn-live chip">{formatStat(online)} in game</span>}
      </div>
      <div className="stat-grid">
        <Stat value={loaded?.online} label="Playing on Quarn now" pending={!loaded} />
        <Stat value={loaded?.players} label="Quarn players" pending={!loaded} />
      </div>
      <CapeRow status={status} />
    </section>
  );
}

const formatStat = (n: number) => n.toLocaleString();

function Stat({ value, label, pending }: { value: number | null | undefined; label: string; pending: boolean }) {
  return (
    <div className="stat">
      <div className="stat-value t-num">
        {pending ? <Skeleton w={28} h={18} /> : typeof value === 'number' ? formatStat(value) : '—'}
      </div>
      <div className="stat-label">{label}</div>
    </div>
  );
}

interface CapeRowText {
  title: string;
  subtitle: string;
  go: string;
}

export function capeRowText(status: QuarnStatus, signedIn: boolean): CapeRowText {
  const freeSubtitle = signedIn ? 'Pick one, or upload a GIF' : 'Sign in to wear one in game';
  if (status === 'error') return { title: 'Cape server unreachable', subtitle: freeSubtitle, go: 'Pick one' };
  const cape = status?.cape;
  if (cape) {
    const preset = status.presets.find((p) => p.cape.id === cape.id);
    return {
      title: preset?.name ?? 'Your own cape',
      subtitle: 'Your Quarn cape, seen by everyone on Quarn',
      go: 'Change',
    };
  }
  return { title: 'Free animated capes', subtitle: freeSubtitle, go: 'Pick one' };
}

function CapeRow({ status }: { status: QuarnStatus }) {
  const settings = useStore(SettingsStore, (s) => s.settings);
  const accounts = useStore(AccountsStore, (s) => s.accounts);
  const signedIn = Boolean(currentAccount(accounts, settings));
  const text = capeRowText(status, signedIn);
  const frames = useCapeFrames(shownCape(status));

  return (
    <button type="button" className="quarn-cape-row" onClick={() => NavigationStore.getState().navigate('skins')}>
      <span className="quarn-cape-art">
        <CapeThumb frames={frames} />
      </span>
      <span className="col grow" style={{ gap: 2, minWidth: 0, alignItems: 'flex-start' }}>
        <span className="truncate">{text.title}</span>
        <span className="t-muted truncate">{text.subtitle}</span>
      </span>
      <span className="quarn-cape-go">{text.go}</span>
    </button>
  );
}

// The player's cape, else the first preset's, to show what a cape looks like.
function shownCape(status: QuarnStatus): QuarnCape | null {
  if (status === null || status === 'error') return null;
  return status.cape ?? status.presets[0]?.cape ?? null;
}
