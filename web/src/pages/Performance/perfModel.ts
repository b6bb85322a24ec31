import type { Instance, InstanceView, SystemInfo } from '../../store';
import type { PerformancePreset } from '../../performance/catalogue';

export function presetLines(preset: PerformancePreset, loader: string): string[] {
  const o = preset.options;
  return [
    `View distance ${o.renderDistance} chunks`,
    `${o.graphicsMode === '0' ? 'Fast graphics' : 'Fancy graphics'}, ${o.enableVsync === 'true' ? 'VSync on' : 'uncapped FPS'}`,
    loader === 'vanilla'
      ? 'Video settings only (vanilla)'
      : preset.mods === 'all'
        ? 'All optimization mods'
        : 'Core optimization mods',
  ];
}

export const MemoryMin = 1024;
export const MemoryStep = 256;

// Room for the system: a GiB less than the machine has, in steps of 256.
export function memoryMax(info: SystemInfo | null): number {
  if (!info) return 8192;
  return Math.max(MemoryMin, Math.floor((info.totalMemoryMb - 1024) / MemoryStep) * MemoryStep);
}

export function optionNumber(options: Record<string, string>, key: string, fallback: number): number {
  const raw = options[key];
  if (raw === undefined || raw.trim() === '') return fallback;
  const n = Number(raw);
  return Number.isFinite(n) ? n : fallback;
}

export function fpsText(fps: number): string {
  return fps >= 260 ? 'Unlimited' : `${fps} FPS`;
}

// The instance as update_instance takes it: without the view's own fields.
export function instanceRecord(view: InstanceView, change: Partial<Instance> = {}): Instance {
  const { path: _path, resolvedGameDir: _dir, running: _running, ...record } = view;
  return { ...record, ...change };
}

export function graphicsLine(info: SystemInfo): string {
  return info.gpus.length > 1 ? `+ ${info.gpus.slice(1).join(', ')}` : info.os;
}
