import { Check, Gauge, Sparkles, Zap, type LucideIcon } from 'lucide-react';
import { motion } from 'motion/react';
import { useState } from 'react';

import { Button, classNames } from '../../controls';
import { performanceModsFor, planRequestFor, PerformancePresets } from '../../performance/catalogue';
import type { PerformancePreset } from '../../performance/catalogue';
import { api, DialogStore, errorMessage, InstancesStore, toast } from '../../store';
import type { InstanceView } from '../../store';
import { instanceRecord, presetLines } from './perfModel';

const PresetIcons: Record<string, LucideIcon> = { 'max-fps': Zap, balanced: Gauge, quality: Sparkles };

async function applyPreset(instance: InstanceView, preset: PerformancePreset) {
  await api.setGameOptions(instance.id, { ...preset.options });
  await api.updateInstance(instanceRecord(instance, { jvmPreset: preset.jvmPreset, performancePreset: preset.id }));
  await InstancesStore.getState().refresh();
  const mods = instance.loader === 'vanilla' ? [] : performanceModsFor(instance.loader, preset.mods);
  if (mods.length > 0) {
    const plan = await api.planInstall(instance.id, mods.map(planRequestFor));
    if (plan.files.length > 0 || plan.conflicts.length > 0)
      DialogStore.getState().set({ plan: { plan, title: `${preset.title}: optimization mods` } });
    else toast.success(`${preset.title} applied`, 'Video settings updated; optimization mods were already installed.');
  } else if (instance.loader !== 'vanilla') toast.success(`${preset.title} applied`, 'Video settings updated.');
  else
    toast.success(
      `${preset.title} applied`,
      "Video settings updated. Vanilla can't use optimization mods — create a Fabric instance for the biggest gains.",
    );
}

export function PresetCards({ instance, running }: { instance: InstanceView; running: boolean }) {
  const [applying, setApplying] = useState<string | null>(null);
  const apply = async (preset: PerformancePreset) => {
    setApplying(preset.id);
    try {
      await applyPreset(instance, preset);
    } catch (e) {
      toast.error("Couldn't apply the preset", errorMessage(e));
    } finally {
      setApplying(null);
    }
  };
  return (
    <div className="preset-grid">
      {PerformancePresets.map((preset, i) => {
        const active = instance.performancePreset === preset.id;
        const Icon = PresetIcons[preset.id] ?? Gauge;
        return (
          <motion.div
            key={preset.id}
            className={classNames('glass preset-card', active && 'preset-card--active')}
            initial={{ opacity: 0, y: 8 }}
            animate={{ opacity: 1, y: 0 }}
            transition={{ delay: 0.05 + i * 0.05 }}
          >
            <div className="row preset-top">
              <span className="preset-icon">
                <Icon aria-hidden="true" />
              </span>
              <span className="preset-title grow">{preset.title}</span>
              {active && (
                <span className="chip chip--accent">
                  <Check aria-hidden="true" />
                  Active
                </span>
              )}
            </div>
            <p className="t-muted preset-desc">{preset.description}</p>
            <ul className="preset-list">
              {presetLines(preset, instance.loader).map((line) => (
                <li key={line}>{line}</li>
              ))}
            </ul>
            <Button
              variant={active ? 'default' : 'primary'}
              loading={applying === preset.id}
              disabled={running || (applying !== null && applying !== preset.id)}
              onClick={() => void apply(preset)}
            >
              {active ? 'Re-apply' : 'Apply'}
            </Button>
          </motion.div>
        );
      })}
    </div>
  );
}
