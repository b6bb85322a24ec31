import { Field, Segmented, Select, Slider, useReply } from '../../controls';
import { api, formatMemory, LoaderLabels, type Settings } from '../../store';
import { SectionTitle, write } from './parts';
import { memorySliderMax } from './settingsModel';

const LOADERS = ['vanilla', 'fabric', 'quilt', 'forge', 'neoforge'];
const LATEST = 'latest';

export function GameSection({ settings }: { settings: Settings }) {
  const system = useReply(() => api.systemInfo(), []).value;
  const versions = useReply(() => api.listGameVersions(), []).value;
  const releases = (versions ?? []).filter((v) => v.kind === 'release');
  const versionOptions = [
    { value: LATEST, label: 'Latest release' },
    ...releases.map((v) => ({ value: v.id, label: v.id })),
  ];
  return (
    <>
      <SectionTitle>Game defaults</SectionTitle>
      <Field
        label="Default memory"
        description="Used by instances without their own memory setting. Quarn never allocates all of your RAM."
        stack
      >
        <Slider
          label="Default memory"
          value={settings.defaultMemoryMb}
          min={1024}
          max={memorySliderMax(system?.totalMemoryMb)}
          step={256}
          format={formatMemory}
          onChange={(defaultMemoryMb) => write({ defaultMemoryMb })}
        />
      </Field>
      <Field label="Default mod loader for new instances">
        <Segmented
          value={settings.defaultLoader}
          options={LOADERS.map((l) => ({ value: l, label: LoaderLabels[l] ?? l }))}
          onChange={(defaultLoader) => write({ defaultLoader })}
        />
      </Field>
      <Field label="Default Minecraft version">
        <Select
          label="Default Minecraft version"
          searchable
          width={200}
          value={settings.defaultVersion ?? LATEST}
          options={versionOptions}
          onChange={(v) => write({ defaultVersion: v === LATEST ? null : v })}
        />
      </Field>
      <Field
        label="Global JVM arguments"
        description="Added to every instance before its own arguments. Leave empty unless you know you need something."
        stack
      >
        <textarea
          className="textarea"
          aria-label="Global JVM arguments"
          spellCheck={false}
          value={settings.defaultJvmArgs}
          onChange={(e) => write({ defaultJvmArgs: e.currentTarget.value })}
        />
      </Field>
    </>
  );
}
