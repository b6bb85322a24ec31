import { MonitorCog } from 'lucide-react';
import { useState } from 'react';

import { Field, Notice, Skeleton, Slider, Toggle, useReply } from '../../controls';
import { api, errorMessage, toast } from '../../store';
import type { InstanceView } from '../../store';
import { fpsText, optionNumber } from './perfModel';

interface SliderOption {
  key: string;
  label: string;
  min: number;
  max: number;
  step: number;
  fallback: number;
  format: (v: number) => string;
  description?: string;
}

const chunks = (v: number) => `${v} chunks`;

const Sliders: SliderOption[] = [
  {
    key: 'renderDistance',
    label: 'Render distance',
    min: 2,
    max: 32,
    step: 1,
    fallback: 12,
    format: chunks,
    description: 'The biggest single factor for FPS and memory use.',
  },
  {
    key: 'simulationDistance',
    label: 'Simulation distance',
    min: 5,
    max: 32,
    step: 1,
    fallback: 12,
    format: chunks,
    description: 'How far away the world keeps ticking (mobs, crops, redstone).',
  },
  { key: 'maxFps', label: 'Frame rate limit', min: 30, max: 260, step: 10, fallback: 120, format: fpsText },
];

function save(id: string, values: Record<string, string>) {
  api.setGameOptions(id, values).catch((e: unknown) => toast.error("Couldn't save", errorMessage(e)));
}

export function FineTuning({ instance, running }: { instance: InstanceView; running: boolean }) {
  const [options, setOptions] = useState<Record<string, string> | null>(null);
  // Read again after a preset or a game session; a reply for an instance
  // that is no longer shown is dropped.
  useReply(
    () => {
      setOptions(null);
      return api.getGameOptions(instance.id);
    },
    [instance.id, instance.performancePreset, instance.lastPlayed],
    {
      onReply: setOptions,
      onError: () => setOptions({}),
    },
  );
  const set = (key: string, value: string) => setOptions((o) => ({ ...(o ?? {}), [key]: value }));
  const vsync = options?.enableVsync !== 'false';

  return (
    <section className="glass panel">
      <div className="panel-head">
        <MonitorCog aria-hidden="true" />
        <h2>Fine tuning</h2>
      </div>
      {running && (
        <Notice tone="warning" className="perf-running">
          Close the game to change these — Minecraft rewrites its options when it exits.
        </Notice>
      )}
      {options === null ? (
        <Skeleton h={160} r={14} />
      ) : (
        <div className="col perf-fields">
          {Object.keys(options).length === 0 && (
            <Notice style={{ marginBottom: 6 }}>No options file yet — values you set here are used on first launch.</Notice>
          )}
          {Sliders.map((s) => {
            const value = optionNumber(options, s.key, s.fallback);
            return (
              <Field key={s.key} label={s.label} description={s.description} stack>
                <Slider
                  label={s.label}
                  value={value}
                  min={s.min}
                  max={s.max}
                  step={s.step}
                  format={s.format}
                  disabled={running}
                  onChange={(v) => set(s.key, String(v))}
                  onCommit={(v) => save(instance.id, { [s.key]: String(v) })}
                />
              </Field>
            );
          })}
          <Field
            label="VSync"
            description="Smooth, tear-free frames capped at your monitor's refresh rate. Off = lowest input latency."
          >
            <Toggle
              label="VSync"
              checked={vsync}
              disabled={running}
              onChange={(on) => {
                set('enableVsync', String(on));
                save(instance.id, { enableVsync: String(on) });
              }}
            />
          </Field>
        </div>
      )}
    </section>
  );
}
