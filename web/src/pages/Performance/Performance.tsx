import { Activity, Gauge } from 'lucide-react';
import { useState } from 'react';
import { useStore } from 'zustand';

import { EmptyState, InstanceIcon, Select, useReply } from '../../controls';
import { api, currentInstance, InstancesStore, LoaderLabels } from '../../store';
import { FineTuning } from './FineTuning';
import { HardwareCards } from './HardwareCards';
import { MemoryJava } from './MemoryJava';
import { OptimizationMods } from './OptimizationMods';
import { PresetCards } from './PresetCards';
import './performance.css';

export function PerformancePage() {
  const instances = useStore(InstancesStore, (s) => s.instances);
  const runningGames = useStore(InstancesStore, (s) => s.running);
  const [chosenId, setChosenId] = useState<string | undefined>(() => currentInstance()?.id);
  const info = useReply(() => api.systemInfo(), []).value ?? null;
  const instance = instances.find((i) => i.id === chosenId);
  const running = instance !== undefined && (instance.running || instance.id in runningGames);

  return (
    <div className="page performance-page">
      <div className="page-inner">
        <div className="page-head">
          <div className="col grow">
            <h1 className="t-title">Performance</h1>
            <p>Tune each instance for frame rate, smoothness or looks. Every change here is real and reversible.</p>
          </div>
          {instances.length > 0 && (
            <div className="col perf-instance">
              <span className="t-label">Instance</span>
              <Select
                value={chosenId ?? null}
                width={260}
                onChange={setChosenId}
                options={instances.map((i) => ({
                  value: i.id,
                  label: i.name,
                  description: `${i.gameVersion} · ${LoaderLabels[i.loader] ?? i.loader}`,
                  icon: <InstanceIcon icon={i.icon} size={22} radius={6} />,
                }))}
              />
            </div>
          )}
        </div>
        <HardwareCards info={info} />
        {!instance ? (
          <div className="glass">
            <EmptyState icon={Gauge} title="No instance to tune">
              Create an instance first, then come back to optimize it.
            </EmptyState>
          </div>
        ) : (
          <>
            <PresetCards instance={instance} running={running} />
            <div className="perf-grid">
              <FineTuning instance={instance} running={running} />
              <OptimizationMods instance={instance} />
            </div>
            <MemoryJava instance={instance} info={info} />
            <MeasuringNotes />
          </>
        )}
      </div>
    </div>
  );
}

function MeasuringNotes() {
  return (
    <section className="glass panel">
      <div className="panel-head">
        <Activity aria-hidden="true" />
        <h2>Measuring real performance</h2>
      </div>
      <div className="perf-notes">
        <p>
          Quarn doesn't display made-up FPS numbers. Press <kbd>F3</kbd> in-game to see your actual frame rate and frame
          times, and compare before/after in the same spot of the same world.
        </p>
        <p>
          Lightweight scenes can reach very high frame rates (hundreds, sometimes over a thousand with Sodium on a fast
          GPU at a short view distance) — but results depend on your hardware, Minecraft version, resolution, shaders
          and the world itself. No preset can promise a number.
        </p>
        <p>
          On laptops, plug in the charger and make sure Java uses the dedicated GPU (start Quarn with{' '}
          <code>DRI_PRIME=1</code>, or through <code>prime-run</code>, and the game inherits it).
        </p>
      </div>
    </section>
  );
}
