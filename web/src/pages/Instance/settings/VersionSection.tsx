import { Layers } from 'lucide-react';
import { useState } from 'react';

import { Button, Field, Notice, Segmented, Select, type SelectOption, useReply } from '../../../controls';
import { api, errorMessage, InstancesStore, LoaderLabels, toast } from '../../../store';
import type { GameVersion, InstanceView, LoaderVersion } from '../../../store';
import { instanceRecordOf } from '../instanceModel';
import { latestView, type InstanceEdits } from './useInstanceEdits';

const LOADERS = ['vanilla', 'fabric', 'quilt', 'forge', 'neoforge'];

export function gameVersionOptions(versions: GameVersion[], chosen: string): SelectOption<string>[] {
  const shown = versions.filter((v) => v.kind === 'release' || v.kind === 'snapshot' || v.id === chosen);
  if (!shown.some((v) => v.id === chosen)) shown.unshift({ id: chosen, kind: '', releaseTime: '' });
  return shown.map((v) => ({ value: v.id, label: v.id, description: v.kind === 'snapshot' ? 'Snapshot' : undefined }));
}

export function VersionSection({ instance, edits }: { instance: InstanceView; edits: InstanceEdits }) {
  const [gameVersion, setGameVersion] = useState(instance.gameVersion);
  const [loader, setLoader] = useState<string>(instance.loader);
  const [loaderVersion, setLoaderVersion] = useState<string | null>(instance.loaderVersion);
  const [loaderVersions, setLoaderVersions] = useState<LoaderVersion[] | null>(null);
  const [busy, setBusy] = useState(false);

  // A list that can't be read offers only the instance's own version.
  const versions = useReply(() => api.listGameVersions().catch((): GameVersion[] => []), []).value ?? null;

  useReply(
    () => {
      setLoaderVersions(null);
      return loader === 'vanilla' ? null : api.listLoaderVersions(loader, gameVersion);
    },
    [loader, gameVersion],
    {
      onReply: (list) => {
        setLoaderVersions(list);
        setLoaderVersion((chosen) =>
          list.some((v) => v.version === chosen) ? chosen : ((list.find((v) => v.recommended) ?? list[0])?.version ?? null),
        );
      },
      onError: () => setLoaderVersions([]),
    },
  );

  const modded = loader !== 'vanilla';
  const changed =
    gameVersion !== instance.gameVersion ||
    loader !== instance.loader ||
    (modded && loaderVersion !== instance.loaderVersion);
  const loaderLabel = LoaderLabels[loader] ?? loader;

  const revert = () => {
    setGameVersion(instance.gameVersion);
    setLoader(instance.loader);
    setLoaderVersion(instance.loaderVersion);
  };

  // The autosave's waiting edits travel in this same record, and a save
  // already on its way lands first, so neither undoes the other.
  const apply = async () => {
    setBusy(true);
    try {
      const waiting = edits.take() ?? {};
      await edits.settled();
      const view = latestView(instance.id) ?? instance;
      await api.updateInstance({
        ...instanceRecordOf(view),
        ...waiting,
        gameVersion,
        loader,
        loaderVersion: modded ? loaderVersion : null,
      });
      await InstancesStore.getState().refresh();
      await api.installInstance(instance.id, false);
      toast.success('Version changed', 'Downloading the files it needs.');
    } catch (e) {
      toast.error("Couldn't change the version", errorMessage(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="settings-section">
      <h3>
        <Layers aria-hidden="true" />
        Version
      </h3>
      <Field label="Minecraft version">
        <Select
          searchable
          width={220}
          label="Minecraft version"
          value={gameVersion}
          options={gameVersionOptions(versions ?? [], gameVersion)}
          onChange={setGameVersion}
        />
      </Field>
      <Field label="Mod loader">
        <Segmented
          value={loader}
          onChange={setLoader}
          options={LOADERS.map((l) => ({ value: l, label: LoaderLabels[l] }))}
        />
      </Field>
      {modded && (
        <Field label={`${loaderLabel} version`}>
          <Select
            searchable
            width={220}
            label={`${loaderLabel} version`}
            value={loaderVersion}
            disabled={loaderVersions === null || loaderVersions.length === 0}
            placeholder={loaderVersions === null ? 'Loading…' : loaderVersions.length === 0 ? 'Not available' : undefined}
            options={(loaderVersions ?? []).map((v) => ({
              value: v.version,
              label: v.version,
              badge: v.recommended ? <span className="chip chip--accent">Recommended</span> : undefined,
            }))}
            onChange={setLoaderVersion}
          />
        </Field>
      )}
      {changed && (
        <>
          <Notice tone="warning">
            Changing the version or loader can make installed mods incompatible, and opening a world in an older
            version can damage it. Back up first if you're unsure. Your existing config and worlds are kept.
          </Notice>
          <div className="settings-actions">
            <Button variant="primary" loading={busy} disabled={modded && !loaderVersion} onClick={() => void apply()}>
              Apply &amp; install
            </Button>
            <Button variant="ghost" onClick={revert}>
              Revert
            </Button>
          </div>
        </>
      )}
    </section>
  );
}
