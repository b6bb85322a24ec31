import { describe, expect, it, vi } from 'vitest';

vi.mock('../../shell', () => import('../../store/fakeShell'));

import type { InstanceView, SystemInfo } from '../../store';
import { PerformancePresets } from '../../performance/catalogue';
import { fpsText, graphicsLine, instanceRecord, memoryMax, optionNumber, presetLines } from './perfModel';

const info = (fields: Partial<SystemInfo>) => ({ os: 'Debian 12', gpus: ['GPU A'], totalMemoryMb: 16384, ...fields }) as SystemInfo;

describe('presetLines', () => {
  it.each([
    ['max-fps', 'fabric', ['View distance 8 chunks', 'Fast graphics, uncapped FPS', 'All optimization mods']],
    ['balanced', 'forge', ['View distance 12 chunks', 'Fancy graphics, uncapped FPS', 'Core optimization mods']],
    ['quality', 'vanilla', ['View distance 20 chunks', 'Fancy graphics, VSync on', 'Video settings only (vanilla)']],
  ])('%s on %s', (id, loader, lines) => {
    expect(presetLines(PerformancePresets.find((p) => p.id === id)!, loader)).toEqual(lines);
  });
});

describe('the controls', () => {
  it.each([
    [16384, 15360],
    [1536, 1024],
    [4000, 2816],
  ])('%i MiB allows %i', (total, max) => {
    expect(memoryMax(info({ totalMemoryMb: total }))).toBe(max);
  });

  it('falls back to 8192 without system facts, and to defaults for odd options', () => {
    expect(memoryMax(null)).toBe(8192);
    expect(optionNumber({ maxFps: '260' }, 'maxFps', 120)).toBe(260);
    expect(optionNumber({ maxFps: 'fast' }, 'maxFps', 120)).toBe(120);
    expect(optionNumber({ maxFps: '' }, 'maxFps', 120)).toBe(120);
    expect(optionNumber({}, 'maxFps', 120)).toBe(120);
    expect([fpsText(260), fpsText(120)]).toEqual(['Unlimited', '120 FPS']);
  });

  it('words the graphics line and sends the record without the view fields', () => {
    expect(graphicsLine(info({}))).toBe('Debian 12');
    expect(graphicsLine(info({ gpus: ['A', 'B', 'C'] }))).toBe('+ B, C');
    const view = { id: 'a', name: 'A', path: '/p', resolvedGameDir: '/g', running: true, memoryMb: 2048 } as unknown as InstanceView;
    expect(instanceRecord(view, { memoryMb: 4096 })).toEqual({ id: 'a', name: 'A', memoryMb: 4096 });
  });
});
