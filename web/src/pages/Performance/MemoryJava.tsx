import { MemoryStick } from 'lucide-react';
import { useEffect, useState } from 'react';

import { Button, Field, Segmented, Slider } from '../../controls';
import { api, errorMessage, formatMemory, InstancesStore, toast, useSettings } from '../../store';
import type { Instance, InstanceView, SystemInfo } from '../../store';
import { instanceRecord, memoryMax, MemoryMin, MemoryStep } from './perfModel';

async function saveInstance(instance: InstanceView, change: Partial<Instance>) {
  try {
    await api.updateInstance(instanceRecord(instance, change));
    await InstancesStore.getState().refresh();
  } catch (e) {
    toast.error("Couldn't save", errorMessage(e));
  }
}

export function MemoryJava({ instance, info }: { instance: InstanceView; info: SystemInfo | null }) {
  const settings = useSettings();
  const modded = instance.loader !== 'vanilla';
  const recommended = info ? (modded ? info.recommendedModdedMb : info.recommendedVanillaMb) : null;
  const start = instance.memoryMb ?? settings?.defaultMemoryMb ?? 2048;
  const [memory, setMemory] = useState(start);
  useEffect(() => setMemory(start), [start, instance.id, instance.memoryMb, settings?.defaultMemoryMb]);
  const lowLatency = instance.jvmPreset === 'low-latency';

  return (
    <section className="glass panel">
      <div className="panel-head">
        <MemoryStick aria-hidden="true" />
        <h2>Memory &amp; Java</h2>
      </div>
      <div className="col perf-fields">
        <Field
          stack
          label="Allocated memory"
          description={
            <>
              {recommended !== null && (
                <>
                  Recommended for this {modded ? 'modded' : 'vanilla'} instance: <b>{formatMemory(recommended)}</b>.{' '}
                </>
              )}
              Giving Minecraft too much memory makes garbage-collection pauses longer, and leaves less for your system.
            </>
          }
        >
          <div className="row perf-memory">
            <Slider
              label="Allocated memory"
              value={memory}
              min={MemoryMin}
              max={memoryMax(info)}
              step={MemoryStep}
              format={formatMemory}
              onChange={setMemory}
              onCommit={(v) => void saveInstance(instance, { memoryMb: v })}
            />
            {recommended !== null && recommended !== memory && (
              <Button
                size="sm"
                variant="ghost"
                onClick={() => {
                  setMemory(recommended);
                  void saveInstance(instance, { memoryMb: recommended });
                }}
              >
                Use recommended
              </Button>
            )}
          </div>
        </Field>
        <Field
          label="Garbage collector"
          description={
            lowLatency
              ? 'ZGC — shortest pauses, best on 6+ core CPUs with Java 17 or newer.'
              : "G1 tuned like Mojang's own launcher. The safe default."
          }
        >
          <Segmented
            value={lowLatency ? 'low-latency' : 'balanced'}
            options={[
              { value: 'balanced', label: 'Balanced (G1)' },
              { value: 'low-latency', label: 'Low latency (ZGC)' },
            ]}
            onChange={(v) => void saveInstance(instance, { jvmPreset: v })}
          />
        </Field>
      </div>
    </section>
  );
}
