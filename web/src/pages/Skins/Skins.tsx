import { Download, Upload } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useStore } from 'zustand';

import { QuarnCapePanel } from '../../cape/QuarnCapePanel';
import { Button, openFileDialog } from '../../controls';
import type { CapeFrames } from '../../cape/capeFrames';
import { defaultSkinTexture, type ViewerCape } from '../../skin3d';
import {
  AccountsStore,
  api,
  errorMessage,
  forgetAccountReplies,
  resolveAccent,
  SettingsStore,
  toast,
  useCurrentAccount,
  useCurrentInstance,
} from '../../store';
import type { FoundSkin, SkinView } from '../../store';
import { AccountPanel } from './AccountPanel';
import { appliedSkinId, rememberApplied } from './appliedSkin';
import { NameChangeDialog } from './NameChangeDialog';
import { AddSkinDialog, EditSkinDialog, skinNameOf, type AddingSkin } from './SkinDialogs';
import { SkinLibraryPanel, type LibraryTab } from './SkinLibraryPanel';
import { INITIAL_STAGE, SkinStage, type StageState } from './SkinStage';
import { useAccountSkins, useSkinLibrary } from './useSkinsPage';
import './skins.css';

// The skin on the model: a library skin, the account's own (id null), or a
// found one not saved yet.
interface ShownSkin {
  id: string | null;
  src: string;
  model: string;
}
const FOUND = 'found';

export function SkinsPage() {
  const account = useCurrentAccount();
  const accountsLoaded = useStore(AccountsStore, (s) => s.loaded);
  const settings = useStore(SettingsStore, (s) => s.settings);
  const instance = useCurrentInstance();
  const { skins, reload } = useSkinLibrary();
  const acc = useAccountSkins(account?.uuid);
  const { profile } = acc;
  const [shown, setShown] = useState<ShownSkin | null>(null);
  // undefined: the designer previews nothing; null: it previews no cape.
  const [cosmeticsPreview, setCosmeticsPreview] = useState<CapeFrames | null | undefined>(undefined);
  const [stage, setStage] = useState<StageState>(INITIAL_STAGE);
  const [busy, setBusy] = useState<string | null>(null);
  const [adding, setAdding] = useState<AddingSkin | null>(null);
  const [editing, setEditing] = useState<SkinView | null>(null);
  const [naming, setNaming] = useState(false);
  const [tab, setTab] = useState<LibraryTab>('library');
  const [appliedId, setAppliedId] = useState<string | null>(null);

  const onStage = (change: Partial<StageState>) => setStage((s) => ({ ...s, ...change }));
  const showCapeView = () => setStage((s) => ({ ...s, view: 'showcase', viewNonce: s.viewNonce + 1, turntable: false }));

  useEffect(() => {
    if (shown) return;
    if (profile?.skinDataUrl) setShown({ id: null, src: profile.skinDataUrl, model: profile.skinModel });
    else if (skins?.[0]) setShown({ id: skins[0].id, src: skins[0].dataUrl, model: skins[0].model });
  }, [shown, profile, skins]);

  useEffect(() => setAppliedId(appliedSkinId(profile?.skinDataUrl)), [profile]);

  const accent = resolveAccent(settings);
  const placeholder = useMemo(() => defaultSkinTexture(accent), [accent]);
  const chosenCapeUrl = profile?.capes.find((c) => c.id === acc.chosenCape)?.dataUrl ?? null;
  const cape: ViewerCape =
    cosmeticsPreview !== undefined
      ? (cosmeticsPreview ?? chosenCapeUrl)
      : acc.optifinePreview && acc.optifine
        ? acc.optifine
        : chosenCapeUrl;

  const showSkin = (skin: SkinView) => setShown({ id: skin.id, src: skin.dataUrl, model: skin.model });

  const applySkin = async (skin: SkinView) => {
    setBusy(skin.id);
    try {
      const next = await api.applySkin(skin.id);
      acc.setProfile(next);
      forgetAccountReplies();
      if (next.skinDataUrl) rememberApplied(skin.id, next.skinDataUrl);
      setAppliedId(appliedSkinId(next.skinDataUrl));
      toast.success('Skin updated', 'It shows up in-game the next time you join a world or server.');
    } catch (e) {
      toast.error("Couldn't change your skin", errorMessage(e));
    } finally {
      setBusy(null);
    }
  };

  const applyCape = async () => {
    setBusy('cape');
    try {
      const next = await api.setCape(acc.chosenCape);
      acc.setProfile(next);
      forgetAccountReplies();
      toast.success(acc.chosenCape ? 'Cape equipped' : 'Cape hidden');
    } catch (e) {
      toast.error("Couldn't change your cape", errorMessage(e));
    } finally {
      setBusy(null);
    }
  };

  const chooseCape = (id: string | null) => {
    acc.setChosenCape(id);
    acc.setOptifinePreview(false);
    setCosmeticsPreview(undefined);
    if (id) showCapeView();
  };

  const toggleOptifine = () => {
    const on = !acc.optifinePreview;
    acc.setOptifinePreview(on);
    if (on) {
      setCosmeticsPreview(undefined);
      showCapeView();
    }
  };

  const previewCosmetics = (frames: CapeFrames | null) => {
    setCosmeticsPreview(frames);
    acc.setOptifinePreview(false);
    if (frames) showCapeView();
  };

  const saveCurrent = async () => {
    try {
      await api.saveCurrentSkin();
      await reload();
      toast.success('Saved your current skin to the library');
    } catch (e) {
      toast.error("Couldn't save", errorMessage(e));
    }
  };

  const addSkin = async () => {
    const path = await openFileDialog({ filters: [{ name: 'Minecraft skin', extensions: ['png'] }] }).catch(() => null);
    if (typeof path === 'string') setAdding({ path, name: skinNameOf(path), model: 'classic' });
  };

  const deleteSkin = async (skin: SkinView) => {
    try {
      await api.deleteSkin(skin.id);
      if (shown?.id === skin.id) setShown(null);
    } catch (e) {
      toast.error("Couldn't delete the skin", errorMessage(e));
    }
    await reload();
  };

  const onFoundSaved = async (saved: SkinView, apply: boolean) => {
    await reload();
    showSkin(saved);
    if (apply) await applySkin(saved);
    else toast.success('Saved to your library', saved.name);
    setTab('library');
  };

  const shownIsAccount = shown?.id === null && !!profile?.skinDataUrl && shown.src === profile.skinDataUrl;
  const model = shown?.model ?? 'classic';
  return (
    <div className="page skins-page">
      <div className="page-inner">
        <div className="page-head">
          <div className="col grow">
            <h1 className="t-title">Skins</h1>
            <p>Preview, collect and apply skins. Changes go to your Minecraft account and show up everywhere.</p>
          </div>
          {account && (
            <Button icon={Download} onClick={saveCurrent}>
              Save current skin
            </Button>
          )}
          <Button icon={Upload} onClick={addSkin}>
            Add skin
          </Button>
        </div>
        <div className="skins-layout">
          <SkinStage
            skin={shown?.src ?? placeholder}
            model={model}
            cape={cape}
            nameTag={profile?.name ?? account?.name ?? null}
            stage={stage}
            onStage={onStage}
            caption={{ model, onAccount: shownIsAccount, placeholder: !shown, found: shown?.id === FOUND }}
          />
          <div className="skin-side">
            <AccountPanel
              account={account}
              accountsLoaded={accountsLoaded}
              profile={profile}
              profileError={acc.profileError}
              showingAccountSkin={shownIsAccount}
              onShowAccountSkin={() =>
                profile?.skinDataUrl && setShown({ id: null, src: profile.skinDataUrl, model: profile.skinModel })
              }
              chosenCape={acc.chosenCape}
              previewingOther={acc.optifinePreview || cosmeticsPreview !== undefined}
              onChooseCape={chooseCape}
              elytra={stage.elytra}
              onElytra={(elytra) => onStage({ elytra })}
              applyingCape={busy === 'cape'}
              onApplyCape={applyCape}
              optifine={acc.optifine}
              optifinePreview={acc.optifinePreview}
              onOptifinePreview={toggleOptifine}
              instance={instance}
              onChangeName={() => setNaming(true)}
            />
            <QuarnCapePanel previewing={cosmeticsPreview !== undefined} onPreview={previewCosmetics} />
            <SkinLibraryPanel
              tab={tab}
              onTab={setTab}
              skins={skins}
              shownId={shown?.id}
              appliedId={appliedId}
              busy={busy}
              canApply={Boolean(account)}
              preview={shown?.id === FOUND ? shown.src : null}
              onPreview={(skin: FoundSkin) => setShown({ id: FOUND, src: skin.dataUrl, model: skin.model })}
              onSaved={onFoundSaved}
              onShow={showSkin}
              onApply={applySkin}
              onEdit={setEditing}
              onDelete={deleteSkin}
              onAdd={addSkin}
            />
          </div>
        </div>
      </div>
      <AddSkinDialog
        adding={adding}
        onClose={() => setAdding(null)}
        onAdded={async (skin) => {
          setAdding(null);
          await reload();
          showSkin(skin);
        }}
      />
      <EditSkinDialog
        skin={editing}
        onClose={() => setEditing(null)}
        onSaved={async () => {
          await reload();
          setEditing(null);
        }}
      />
      <NameChangeDialog
        open={naming}
        current={profile?.name ?? account?.name ?? ''}
        onClose={() => setNaming(false)}
        onChanged={acc.setProfile}
      />
    </div>
  );
}
