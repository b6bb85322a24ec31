import { Field, openFileDialog, Segmented, Slider, Toggle, useReply } from '../../controls';
import { AccentAuto, AccentPresets, api, errorMessage, resolveAccent, toast, type Settings } from '../../store';
import { SectionTitle, SubHeading, write } from './parts';
import { percent } from './settingsModel';

type Kind = 'liquid' | 'aurora' | 'panorama' | 'screenshot' | 'image';

const IMAGE_FILTER = [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp'] }];

// Whether the title panorama can be had: the call extracts it when missing,
// so its answer is the availability.
function usePanoramaAvailable(): boolean | null {
  const panorama = useReply(() => api.panorama().then(() => true), []);
  return panorama.failed ? false : (panorama.value ?? null);
}

function AccentSwatches({ settings }: { settings: Settings }) {
  const accent = settings.accent.toLowerCase();
  const custom = resolveAccent(settings);
  return (
    <div className="accent-row">
      <button
        type="button"
        className="accent-swatch accent-auto"
        aria-pressed={settings.accent === AccentAuto}
        aria-label="Match background"
        data-tip="Match background"
        onClick={() => write({ accent: AccentAuto })}
      />
      {AccentPresets.map((p) => (
        <button
          key={p.value}
          type="button"
          className="accent-swatch"
          style={{ background: p.value }}
          aria-pressed={accent === p.value}
          aria-label={p.name}
          data-tip={p.name}
          onClick={() => write({ accent: p.value })}
        />
      ))}
      <label className="accent-swatch accent-custom" data-tip="Custom" aria-label="Custom">
        <span className="accent-custom-fill" style={{ background: custom }} />
        <input type="color" aria-label="Custom" value={custom} onChange={(e) => write({ accent: e.currentTarget.value })} />
      </label>
    </div>
  );
}

function BackgroundChoices({ settings }: { settings: Settings }) {
  const panorama = usePanoramaAvailable();
  const bg = settings.background;
  const pickImage = async () => {
    const path = await openFileDialog({ filters: IMAGE_FILTER });
    if (typeof path !== 'string') return;
    try {
      const stored = await api.importBackground(path);
      write({ background: { ...bg, kind: 'image', value: stored } });
    } catch (e) {
      toast.error("Couldn't use that image", errorMessage(e));
    }
  };
  const options: { kind: Kind; label: string; desc: string; disabled?: boolean }[] = [
    { kind: 'liquid', label: 'Liquid', desc: 'Your latest screenshot, melted into color' },
    { kind: 'aurora', label: 'Aurora', desc: 'Built-in animated art' },
    {
      kind: 'panorama',
      label: 'Title panorama',
      desc: panorama === false ? 'Install a version first' : 'From your installed game',
      disabled: panorama === false,
    },
    { kind: 'screenshot', label: 'Latest screenshot', desc: 'Your most recent in-game shot' },
    {
      kind: 'image',
      label: 'Custom image',
      desc: bg.kind === 'image' && bg.value ? 'Click to change' : 'PNG, JPG or WebP',
    },
  ];
  return (
    <div className="bg-options">
      {options.map((o) => (
        <button
          key={o.kind}
          type="button"
          className={bg.kind === o.kind ? 'bg-option bg-option--active' : 'bg-option'}
          aria-pressed={bg.kind === o.kind}
          disabled={o.disabled}
          onClick={() => (o.kind === 'image' ? void pickImage() : write({ background: { ...bg, kind: o.kind } }))}
        >
          <span className={`bg-thumb bg-thumb--${o.kind}`} aria-hidden="true" />
          <span className="bg-option-label">{o.label}</span>
          <span className="bg-option-desc">{o.desc}</span>
        </button>
      ))}
    </div>
  );
}

export function AppearanceSection({ settings }: { settings: Settings }) {
  return (
    <>
      <SectionTitle>Appearance</SectionTitle>
      <Field label="Theme">
        <Segmented
          value={settings.theme}
          options={[
            { value: 'dark', label: 'Dark' },
            { value: 'light', label: 'Light' },
            { value: 'system', label: 'System' },
          ]}
          onChange={(theme) => write({ theme })}
        />
      </Field>
      <Field label="Accent color">
        <AccentSwatches settings={settings} />
      </Field>

      <SubHeading>Liquid glass</SubHeading>
      <div className="glass-preview">
        <div className="glass glass-preview-card">
          <div style={{ fontWeight: 650 }}>Preview</div>
          <div className="t-muted" style={{ fontSize: 'var(--fs-sm)' }}>
            Text stays readable at every setting.
          </div>
        </div>
      </div>
      <Field label="Glass intensity" description="Highlights, edge light and color saturation." stack>
        <Slider
          label="Glass intensity"
          value={settings.glassIntensity}
          min={0}
          max={1}
          step={0.01}
          format={percent}
          onChange={(glassIntensity) => write({ glassIntensity })}
        />
      </Field>
      <Field
        label="Blur"
        description="Lower blur is lighter on the GPU. Panels automatically become more opaque to stay readable."
        stack
      >
        <Slider label="Blur" value={settings.blur} min={0} max={60} step={1} format={(v) => `${v}px`} onChange={(blur) => write({ blur })} />
      </Field>
      <Field label="Transparency" stack>
        <Slider
          label="Transparency"
          value={settings.transparency}
          min={0.15}
          max={0.95}
          step={0.01}
          format={percent}
          onChange={(transparency) => write({ transparency })}
        />
      </Field>

      <SubHeading>Background</SubHeading>
      <BackgroundChoices settings={settings} />
      <Field label="Background dimming" stack>
        <Slider
          label="Background dimming"
          value={settings.background.dim}
          min={0}
          max={0.9}
          step={0.01}
          format={percent}
          onChange={(dim) => write({ background: { ...settings.background, dim } })}
        />
      </Field>

      <SubHeading>Motion &amp; scale</SubHeading>
      <Field
        label="Animations"
        description="Reduced keeps essential transitions short; Off disables them completely. Follows your system's reduced-motion setting too."
      >
        <Segmented
          value={settings.motion}
          options={[
            { value: 'full', label: 'Full' },
            { value: 'reduced', label: 'Reduced' },
            { value: 'off', label: 'Off' },
          ]}
          onChange={(motion) => write({ motion })}
        />
      </Field>
      <Field label="Ambient effects" description="Drifting light and particles in the background. Always paused while you play.">
        <Toggle label="Ambient effects" checked={settings.ambientEffects} onChange={(ambientEffects) => write({ ambientEffects })} />
      </Field>
      <Field label="Interface scale" stack>
        <Slider
          label="Interface scale"
          value={settings.uiScale}
          min={0.8}
          max={1.4}
          step={0.05}
          format={percent}
          onChange={(uiScale) => write({ uiScale })}
        />
      </Field>
    </>
  );
}
