import { Coffee, FolderInput, MemoryStick, Monitor, RotateCcw, SlidersHorizontal, Wrench } from 'lucide-react';
import { type ReactNode } from 'react';
import { useStore } from 'zustand';

import { Button, Field, openFileDialog, Segmented, Slider, TextField, Toggle, useReply } from '../../../controls';
import { api, formatMemory, SettingsStore } from '../../../store';
import type { Instance, InstanceView, JavaInstall, SystemInfo } from '../../../store';
import { repairInstance } from '../InstanceHeader';
import { memoryMaximum } from '../instanceModel';
import { IconPicker } from './IconPicker';
import { JavaRuntimeField } from './JavaRuntimeField';
import { useInstanceEdits } from './useInstanceEdits';
import { VersionSection } from './VersionSection';
import { WindowSizeInput } from './WindowSizeInput';

type Edit = (change: Partial<Instance>) => void;

function Section({ icon, title, children }: { icon: ReactNode; title: string; children: ReactNode }) {
  return (
    <section className="settings-section">
      <h3>
        {icon}
        {title}
      </h3>
      {children}
    </section>
  );
}

const NO_JAVA: JavaInstall[] = [];

function useMachine() {
  const system = useReply(() => api.systemInfo(), []).value ?? null;
  const javas = useReply(() => api.listJava(), []).value ?? NO_JAVA;
  return { system, javas };
}

export function InstanceSettingsTab({ instance }: { instance: InstanceView }) {
  const { working, edit, edits } = useInstanceEdits(instance);
  const { system, javas } = useMachine();
  return (
    <div className="settings-tab">
      <Section icon={<SlidersHorizontal aria-hidden="true" />} title="General">
        <Field label="Name">
          <TextField value={working.name} onChange={(name) => edit({ name })} aria-label="Name" style={{ width: 280 }} />
        </Field>
        <Field label="Icon">
          <IconPicker icon={working.icon} onPick={(icon) => edit({ icon })} />
        </Field>
      </Section>
      <VersionSection instance={instance} edits={edits} />
      <MemorySection working={working} edit={edit} system={system} />
      <Section icon={<Coffee aria-hidden="true" />} title="Java">
        <JavaRuntimeField found={javas} javaPath={working.javaPath} onChange={(javaPath) => edit({ javaPath })} />
        <JvmFields working={working} edit={edit} />
      </Section>
      <WindowSection working={working} edit={edit} />
      <Section icon={<FolderInput aria-hidden="true" />} title="Game folder">
        <Field label="Location" description={<span className="t-mono selectable">{instance.resolvedGameDir}</span>}>
          <div className="settings-inline">
            {working.gameDir && (
              <Button size="sm" variant="ghost" icon={RotateCcw} onClick={() => edit({ gameDir: null })}>
                Use default
              </Button>
            )}
            <Button
              size="sm"
              onClick={() =>
                void openFileDialog({ directory: true }).then((dir) => typeof dir === 'string' && edit({ gameDir: dir }))
              }
            >
              Choose folder…
            </Button>
          </div>
        </Field>
      </Section>
      <Section icon={<Wrench aria-hidden="true" />} title="Maintenance">
        <Field
          label="Repair installation"
          description="Re-checks every game file against Mojang's checksums and re-downloads anything missing or damaged. Your worlds and mods aren't touched."
        >
          <Button size="sm" disabled={instance.running} onClick={() => repairInstance(instance.id)}>
            Repair
          </Button>
        </Field>
      </Section>
    </div>
  );
}

function MemorySection({ working, edit, system }: { working: Instance; edit: Edit; system: SystemInfo | null }) {
  const defaultMb = useStore(SettingsStore, (s) => s.settings?.defaultMemoryMb) || 2048;
  const current = working.memoryMb ?? defaultMb;
  const max = memoryMaximum(system?.totalMemoryMb);
  const modded = working.loader !== 'vanilla';
  const recommended = system ? (modded ? system.recommendedModdedMb : system.recommendedVanillaMb) : null;
  return (
    <Section icon={<MemoryStick aria-hidden="true" />} title="Memory">
      <Field
        label="Use the launcher default"
        description={`Currently ${formatMemory(defaultMb)} — change it in Settings → Game.`}
      >
        <Toggle
          label="Use the launcher default"
          checked={working.memoryMb === null}
          onChange={(on) => edit({ memoryMb: on ? null : current })}
        />
      </Field>
      {working.memoryMb !== null && (
        <Field
          stack
          label="Maximum memory"
          description={
            <>
              More isn't faster: an oversized heap makes garbage collection pauses longer.
              {recommended != null && (
                <>
                  {' Recommended here: '}
                  <b>{formatMemory(recommended)}</b>
                  {modded && ' (modded)'}.
                </>
              )}
              {system && ` This computer has ${formatMemory(system.totalMemoryMb)}.`}
            </>
          }
        >
          <Slider
            label="Maximum memory"
            min={1024}
            max={max}
            step={256}
            value={current}
            format={formatMemory}
            onChange={(memoryMb) => edit({ memoryMb })}
          />
        </Field>
      )}
    </Section>
  );
}

const PRESET_TEXT: Record<string, string> = {
  'low-latency': 'ZGC: fewer frame-time spikes on fast multi-core CPUs (Java 17+). Uses a little more memory.',
  balanced: 'G1 tuned like the official launcher — a safe choice for every computer.',
};

function JvmFields({ working, edit }: { working: Instance; edit: Edit }) {
  const preset = working.jvmPreset === 'balanced' || working.jvmPreset === 'low-latency' ? working.jvmPreset : 'none';
  return (
    <>
      <Field
        label="Garbage collector preset"
        description={PRESET_TEXT[working.jvmPreset] ?? 'No extra flags — only the arguments you write below.'}
      >
        <Segmented
          value={preset}
          onChange={(jvmPreset) => edit({ jvmPreset })}
          options={[
            { value: 'balanced', label: 'Balanced' },
            { value: 'low-latency', label: 'Low latency' },
            { value: 'none', label: 'None' },
          ]}
        />
      </Field>
      <Field stack label="Extra JVM arguments" description="Advanced. Added after the memory and preset flags.">
        <textarea
          className="settings-textarea"
          spellCheck={false}
          aria-label="Extra JVM arguments"
          placeholder="-Dexample.flag=true"
          value={working.jvmArgs}
          onChange={(e) => edit({ jvmArgs: e.currentTarget.value })}
        />
      </Field>
      <Field stack label="Extra game arguments">
        <textarea
          className="settings-textarea settings-textarea--short"
          spellCheck={false}
          aria-label="Extra game arguments"
          value={working.gameArgs}
          onChange={(e) => edit({ gameArgs: e.currentTarget.value })}
        />
      </Field>
    </>
  );
}

function WindowSection({ working, edit }: { working: Instance; edit: Edit }) {
  const w = working.window;
  const set = (change: Partial<Instance['window']>) => edit({ window: { ...w, ...change } });
  return (
    <Section icon={<Monitor aria-hidden="true" />} title="Window">
      <Field label="Start in fullscreen">
        <Toggle label="Start in fullscreen" checked={w.fullscreen} onChange={(fullscreen) => set({ fullscreen })} />
      </Field>
      <Field label="Custom window size" description="The size of the game window when it opens.">
        <div className="settings-inline">
          {w.custom && (
            <>
              <WindowSizeInput label="Width" minimum={320} value={w.width} onCommit={(width) => set({ width })} />
              <span className="t-faint">×</span>
              <WindowSizeInput label="Height" minimum={240} value={w.height} onCommit={(height) => set({ height })} />
            </>
          )}
          <Toggle label="Custom window size" checked={w.custom} onChange={(custom) => set({ custom })} />
        </div>
      </Field>
    </Section>
  );
}
