import { AtSign, ExternalLink, LogIn, User } from 'lucide-react';
import { useState } from 'react';

import { Button, Notice, Skeleton, SkinFigure, Toggle } from '../../controls';
import { api, DialogStore, errorMessage, toast } from '../../store';
import type { Account, InstanceView, ProfileView } from '../../store';
import { CapeFront } from './CapeFront';
import { OptiFineInGameStatus } from './OptiFineInGameStatus';

export interface AccountPanelProps {
  account: Account | undefined;
  accountsLoaded: boolean;
  profile: ProfileView | null;
  profileError: string | null;
  showingAccountSkin: boolean;
  onShowAccountSkin: () => void;
  chosenCape: string | null;
  // A cape choice is shown pressed only while no other cape is previewed.
  previewingOther: boolean;
  onChooseCape: (id: string | null) => void;
  elytra: boolean;
  onElytra: (on: boolean) => void;
  applyingCape: boolean;
  onApplyCape: () => void;
  optifine: string | null | undefined;
  optifinePreview: boolean;
  onOptifinePreview: () => void;
  instance: InstanceView | undefined;
  onChangeName: () => void;
}

export function AccountPanel(props: AccountPanelProps) {
  const { account, accountsLoaded, profile, profileError } = props;
  return (
    <section className="glass panel">
      <div className="panel-head">
        <User />
        <h2>Account</h2>
        <span className="spacer" />
        {profile && (
          <Button size="sm" icon={AtSign} onClick={props.onChangeName}>
            Change name
          </Button>
        )}
      </div>
      {!accountsLoaded ? (
        <Skeleton h={40} />
      ) : !account ? (
        <div className="col">
          <p className="t-muted">
            Sign in to apply skins and choose capes. You can still collect and preview skins without an account.
          </p>
          <div>
            <Button icon={LogIn} onClick={() => DialogStore.getState().set({ signIn: true })}>
              Sign in with Microsoft
            </Button>
          </div>
        </div>
      ) : profileError ? (
        <Notice tone="warning">{profileError}</Notice>
      ) : !profile ? (
        <Skeleton h={80} />
      ) : (
        <ProfileBody {...props} profile={profile} />
      )}
    </section>
  );
}

function ProfileBody(props: AccountPanelProps & { profile: ProfileView }) {
  const { profile, chosenCape, previewingOther } = props;
  const activeCape = profile.capes.find((c) => c.active)?.id ?? null;
  const changed = activeCape !== chosenCape;
  const hasOptifine = typeof props.optifine === 'string';
  const elytraRow = (
    <div className="row skin-elytra-row">
      <Toggle checked={props.elytra} onChange={props.onElytra} label="Preview as elytra" />
      <span className="t-muted">Preview as elytra</span>
      <span className="spacer" />
      {profile.capes.length > 0 && (
        <Button size="sm" variant="primary" disabled={!changed} loading={props.applyingCape} onClick={props.onApplyCape}>
          {changed ? 'Apply cape' : 'Applied'}
        </Button>
      )}
    </div>
  );

  return (
    <div className="col skin-account-body">
      <button
        type="button"
        className={props.showingAccountSkin ? 'skin-account skin-account--active' : 'skin-account'}
        onClick={props.onShowAccountSkin}
      >
        <SkinFigure src={profile.skinDataUrl} slim={profile.skinModel === 'slim'} height={58} />
        <span className="col skin-account-text">
          <b className="truncate">{profile.name}</b>
          <span className="t-muted">Current skin · {profile.skinModel === 'slim' ? 'slim' : 'classic'}</span>
        </span>
      </button>

      <div className="t-label">Cape</div>
      {profile.capes.length === 0 ? (
        <p className="t-faint">No Mojang capes on this account. They come from events, Minecon and account migration.</p>
      ) : (
        <>
          <div className="cape-row">
            <button
              type="button"
              className="cape-choice"
              aria-pressed={!previewingOther && chosenCape === null}
              onClick={() => props.onChooseCape(null)}
            >
              <span className="cape-none">None</span>
            </button>
            {profile.capes.map((cape) => (
              <button
                key={cape.id}
                type="button"
                className="cape-choice"
                aria-pressed={!previewingOther && chosenCape === cape.id}
                aria-label={cape.alias}
                data-tip={cape.alias}
                onClick={() => props.onChooseCape(cape.id)}
              >
                {cape.dataUrl ? <CapeFront src={cape.dataUrl} /> : <span className="cape-none">{cape.alias}</span>}
                {cape.active && <span className="cape-active" aria-hidden="true" />}
              </button>
            ))}
          </div>
          {elytraRow}
        </>
      )}

      <OptiFineCapeSection {...props} />
      {hasOptifine && profile.capes.length === 0 && elytraRow}
      {hasOptifine && <OptiFineInGameStatus instance={props.instance} />}
    </div>
  );
}

function OptiFineCapeSection({ optifine, optifinePreview, onOptifinePreview }: AccountPanelProps) {
  const [opening, setOpening] = useState(false);
  const openEditor = async () => {
    setOpening(true);
    try {
      await api.openOptifineCapeEditor();
      toast.success(
        "Opened OptiFine's cape editor",
        "You're signed in there automatically. Changes show up within a few minutes.",
      );
    } catch (e) {
      toast.error("Couldn't open OptiFine", errorMessage(e));
    } finally {
      setOpening(false);
    }
  };
  return (
    <>
      <div className="t-label">OptiFine cape</div>
      {optifine === undefined ? (
        <Skeleton h={64} />
      ) : optifine === null ? (
        <p className="t-faint">
          No OptiFine cape on this account. They come with a donation on OptiFine's website.
        </p>
      ) : (
        <div className="of-cape">
          <button
            type="button"
            className="cape-choice"
            aria-pressed={optifinePreview}
            aria-label={optifinePreview ? 'Previewing' : 'Preview'}
            data-tip={optifinePreview ? 'Previewing' : 'Preview'}
            onClick={onOptifinePreview}
          >
            <CapeFront src={optifine} />
          </button>
          <span className="col grow of-cape-text">
            <b>Your OptiFine cape</b>
            <span className="t-faint">Seen by players using OptiFine or the Capes mod.</span>
          </span>
          <Button size="sm" icon={ExternalLink} loading={opening} onClick={openEditor}>
            Edit
          </Button>
        </div>
      )}
    </>
  );
}
