import { useEffect, useMemo, useState } from 'react';
import { Boxes, PackageOpen, Sparkles } from 'lucide-react';
import {
  api,
  errorMessage,
  InstancesStore,
  LoaderLabels,
  NavigationStore,
  SettingsStore,
  toast,
} from '../store';
import type { CreateInstancePreset, LoaderVersion } from '../store';
import {
  Button,
  InstanceIcon,
  instanceIconKeys,
  Modal,
  Notice,
  openFileDialog,
  Segmented,
  Select,
  Skeleton,
  TextField,
  Toggle,
  useReply,
} from '../controls';
import { chosenInstanceName, defaultInstanceName } from './instanceName';
import { cachedGameVersions, fetchGameVersions, isSnapshot, rememberSnapshots, snapshotsShown } from './versionCache';
import {
  canCreate,
  dialogLoaders,
  isDialogLoader,
  loaderBlurbs,
  loaderUnavailable,
  loaderVersionChip,
  preferredLoaderVersion,
} from './loaderChoices';
import type { DialogLoader } from './loaderChoices';
import { keepOrFirst, versionOptions, visibleVersions } from './versionOptions';
import './new-instance-dialog.css';

// The two version pickers keep their widths whatever they show; loader
// versions are longer and carry a chip, so theirs is the wider one.
const gameColumn = { flex: '1 1 0', minWidth: 0 } as const;
const loaderColumn = { flex: '1.4 1 0', minWidth: 0 } as const;

function randomIcon(): string {
  return instanceIconKeys[Math.floor(Math.random() * instanceIconKeys.length)];
}

export interface NewInstanceDialogProps {
  open: boolean;
  // The dialog store's preset, when the opener gave one.
  preset?: CreateInstancePreset;
  onClose: () => void;
}

export function NewInstanceDialog({ open, preset, onClose }: NewInstanceDialogProps) {
  // What this opening was asked for; a new preset while open starts afresh.
  const request = open ? (preset ?? true) : false;
  const [versions, setVersions] = useState(cachedGameVersions);
  const [listError, setListError] = useState<string | null>(null);
  const [showSnapshots, setShowSnapshots] = useState(snapshotsShown);
  const [loader, setLoader] = useState<DialogLoader>('fabric');
  const [gameVersion, setGameVersion] = useState<string | null>(null);
  const [supported, setSupported] = useState<ReadonlySet<string> | null>(null);
  const [supportedError, setSupportedError] = useState<string | null>(null);
  const [loaderVersions, setLoaderVersions] = useState<LoaderVersion[] | null>(null);
  const [loaderVersionsError, setLoaderVersionsError] = useState<string | null>(null);
  const [loaderVersion, setLoaderVersion] = useState<string | null>(null);
  const [name, setName] = useState('');
  const [edited, setEdited] = useState(false);
  const [icon, setIcon] = useState(randomIcon);
  const [creating, setCreating] = useState(false);

  // Each opening starts from its preset. Resetting during render (not in an
  // effect) means the effects below never see the previous opening's choice.
  const [openedFor, setOpenedFor] = useState<typeof request>(false);
  if (!open && openedFor !== false) setOpenedFor(false);
  if (open && openedFor !== request) {
    setOpenedFor(request);
    const settings = SettingsStore.getState().settings;
    const presetLoader = preset?.loader;
    const presetVersion = preset?.gameVersion || null;
    setLoader(
      isDialogLoader(presetLoader) ? presetLoader : isDialogLoader(settings?.defaultLoader) ? settings.defaultLoader : 'fabric',
    );
    setGameVersion(presetVersion ?? (settings?.defaultVersion || null));
    setSupported(null);
    setSupportedError(null);
    setLoaderVersions(null);
    setLoaderVersionsError(null);
    setLoaderVersion(null);
    setName('');
    setEdited(false);
    setIcon(randomIcon());
    setCreating(false);
    setListError(null);
    const known = cachedGameVersions();
    setVersions(known);
    if (known && isSnapshot(known, presetVersion)) setShowSnapshots(true);
  }

  useReply(
    () => (open && !cachedGameVersions() ? fetchGameVersions() : null),
    [open, openedFor],
    {
      onReply: (list) => {
        setVersions(list);
        if (isSnapshot(list, preset?.gameVersion || null)) setShowSnapshots(true);
      },
      onError: (e) => setListError(errorMessage(e)),
    },
  );

  useEffect(() => rememberSnapshots(showSnapshots), [showSnapshots]);

  useReply(
    () => {
      if (!open) return null;
      setSupported(null);
      setSupportedError(null);
      return loader === 'vanilla' ? null : api.listLoaderGameVersions(loader);
    },
    [open, loader],
    {
      onReply: (ids) => setSupported(new Set(ids)),
      // An empty set narrows nothing: the versions stay offered and the
      // loader-version list decides.
      onError: (e) => {
        setSupported(new Set());
        setSupportedError(errorMessage(e));
      },
    },
  );

  const shown = useMemo(
    () => visibleVersions(versions ?? [], showSnapshots, loader === 'vanilla' ? null : supported),
    [versions, showSnapshots, loader, supported],
  );
  const options = useMemo(() => versionOptions(shown), [shown]);
  const listSettled = versions !== null || listError !== null;

  useEffect(() => {
    if (!open || !listSettled) return;
    const offered = shown.map((v) => v.id);
    setGameVersion((chosen) => keepOrFirst(offered, chosen));
  }, [open, listSettled, shown]);

  useReply(
    () => {
      if (!open) return null;
      setLoaderVersion(null);
      setLoaderVersionsError(null);
      if (loader === 'vanilla' || gameVersion === null) {
        setLoaderVersions([]);
        return null;
      }
      setLoaderVersions(null);
      return api.listLoaderVersions(loader, gameVersion);
    },
    [open, loader, gameVersion],
    {
      onReply: (list) => {
        setLoaderVersions(list);
        setLoaderVersion(preferredLoaderVersion(list));
      },
      onError: (e) => {
        setLoaderVersions([]);
        setLoaderVersionsError(errorMessage(e));
      },
    },
  );

  // The old loader's supported set must not narrow the new loader's offer,
  // nor its failures show under the new loader's name, not even for one render.
  const chooseLoader = (next: DialogLoader) => {
    if (next === loader) return;
    setLoader(next);
    setSupported(null);
    setSupportedError(null);
    setLoaderVersions(null);
    setLoaderVersionsError(null);
  };

  const choice = { loader, gameVersion, loaderVersions, loaderVersion };
  const defaultName = defaultInstanceName(loader, gameVersion);
  const loaderLabel = LoaderLabels[loader];
  // A list that failed to come says nothing about what the loader supports.
  const unavailable = loaderUnavailable(choice) && loaderVersionsError === null;
  const loaderListError = loaderVersionsError ?? supportedError;

  const goToInstance = (id: string) => {
    onClose();
    NavigationStore.getState().navigate('instance', { id });
  };

  async function createAndInstall() {
    if (creating || !canCreate(choice) || gameVersion === null) return;
    setCreating(true);
    const req = {
      name: chosenInstanceName(edited, name, defaultName),
      gameVersion,
      loader,
      loaderVersion: loader === 'vanilla' ? null : loaderVersion,
      icon,
    };
    let id: string;
    try {
      id = (await api.createInstance(req)).id;
    } catch (e) {
      toast.error("Couldn't create the instance", errorMessage(e));
      setCreating(false);
      return;
    }
    // The instance exists from here on: a later failure is reported, but the
    // dialog moves on to it so that trying again can't make a second copy.
    try {
      SettingsStore.getState().update({ selectedInstance: id });
      await InstancesStore.getState().refresh();
      await api.installInstance(id, false);
    } catch (e) {
      toast.error("Couldn't create the instance", errorMessage(e));
    }
    setCreating(false);
    goToInstance(id);
  }

  async function importModpack() {
    let picked: string | string[] | null;
    try {
      picked = await openFileDialog({ filters: [{ name: 'Modrinth modpack', extensions: ['mrpack', 'zip'] }] });
    } catch (e) {
      toast.error("Couldn't import the modpack", errorMessage(e));
      return;
    }
    const path = Array.isArray(picked) ? picked[0] : picked;
    if (!path) return;
    onClose();
    let id: string;
    try {
      id = (await api.importModpackFile(path)).id;
    } catch (e) {
      toast.error("Couldn't import the modpack", errorMessage(e));
      return;
    }
    try {
      await InstancesStore.getState().refresh();
    } catch (e) {
      toast.error("Couldn't import the modpack", errorMessage(e));
    }
    NavigationStore.getState().navigate('instance', { id });
  }

  const footer = (
    <>
      <Button variant="ghost" icon={<PackageOpen />} onClick={importModpack} style={{ marginRight: 'auto' }}>
        Import .mrpack
      </Button>
      <Button variant="ghost" onClick={onClose}>
        Cancel
      </Button>
      <Button
        variant="primary"
        icon={<Boxes />}
        loading={creating}
        disabled={!canCreate(choice)}
        onClick={createAndInstall}
      >
        Create &amp; install
      </Button>
    </>
  );

  return (
    <Modal
      open={open}
      onClose={onClose}
      size="wide"
      icon={<Sparkles />}
      title="New instance"
      description="An instance is a separate Minecraft installation with its own mods, settings and worlds."
      footer={footer}
    >
      <div className="create-grid">
        <div className="col" style={{ gap: 'var(--s-4)' }}>
          <div className="col">
            <div className="t-label">Mod loader</div>
            <div>
              <Segmented
                value={loader}
                options={dialogLoaders.map((l) => ({ value: l, label: LoaderLabels[l] }))}
                onChange={chooseLoader}
              />
            </div>
            <p className="t-muted" style={{ margin: 0 }}>
              {loaderBlurbs[loader]}
            </p>
          </div>
          <div className="row" style={{ alignItems: 'flex-start', gap: 'var(--s-3)' }}>
            <div className="col" style={gameColumn}>
              <div className="t-label">Minecraft version</div>
              {listSettled ? (
                <Select
                  value={gameVersion}
                  options={options}
                  onChange={(v: string) => setGameVersion(v)}
                  placeholder="Choose a version"
                  searchable
                  label="Minecraft version"
                />
              ) : (
                <Skeleton h={36} />
              )}
              <label className="row t-muted">
                <Toggle
                  checked={showSnapshots}
                  onChange={(on: boolean) => setShowSnapshots(on)}
                  label="Show snapshots"
                />
                <span>Show snapshots</span>
              </label>
            </div>
            {loader !== 'vanilla' && (
              <div className="col" style={loaderColumn}>
                <div className="t-label">{loaderLabel} version</div>
                {loaderVersions === null ? (
                  <Skeleton h={36} />
                ) : (
                  <Select
                    value={loaderVersion}
                    options={loaderVersions.map((v) => {
                      const chip = loaderVersionChip(v);
                      return {
                        value: v.version,
                        label: v.version,
                        badge: chip ? <span className={chip.className}>{chip.label}</span> : undefined,
                      };
                    })}
                    onChange={(v: string) => setLoaderVersion(v)}
                    placeholder="Not available"
                    searchable={loaderVersions.length > 12}
                    disabled={loaderVersions.length === 0}
                    label={`${loaderLabel} version`}
                  />
                )}
              </div>
            )}
          </div>
          {unavailable && (
            <Notice tone="warning">
              {loaderLabel} isn't available for Minecraft {gameVersion} yet. Pick another version or loader.
            </Notice>
          )}
          {listError !== null && <Notice tone="danger">Couldn't load the version list: {listError}</Notice>}
          {loaderListError !== null && (
            <Notice tone="danger">
              Couldn't load the {loaderLabel} versions: {loaderListError}
            </Notice>
          )}
        </div>
        <div className="create-side col">
          <div className="t-label">Name &amp; icon</div>
          <div className="create-preview glass-inset">
            <InstanceIcon icon={icon} size={64} />
            <TextField
              className="grow"
              value={edited ? name : defaultName}
              onChange={(text: string) => {
                setName(text);
                setEdited(true);
              }}
              placeholder="Instance name"
            />
          </div>
          <div className="icon-grid">
            {instanceIconKeys.map((key) => (
              <button
                key={key}
                type="button"
                className="icon-choice"
                aria-pressed={key === icon}
                aria-label={key}
                onClick={() => setIcon(key)}
              >
                <InstanceIcon icon={key} size={38} />
              </button>
            ))}
          </div>
        </div>
      </div>
    </Modal>
  );
}

export default NewInstanceDialog;
