import { describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('../store/fakeShell'));
import type { InstallPlan, PlannedFile } from '../store';
import { canInstallPlan, planDescription, plannedFileChip, planNotices } from './planView';

function file(over: Partial<PlannedFile>): PlannedFile {
  return {
    projectId: 'AANobbMI',
    versionId: 'v1',
    title: 'Sodium',
    iconUrl: null,
    versionNumber: '0.6.0',
    fileName: 'sodium.jar',
    url: 'https://cdn.modrinth.com/sodium.jar',
    sha1: '',
    sha512: '',
    size: 0,
    projectType: 'mod',
    reason: 'requested',
    requiredBy: null,
    replaces: null,
    ...over,
  } as PlannedFile;
}

function plan(over: Partial<InstallPlan>): InstallPlan {
  return { instanceId: 'i', files: [], warnings: [], conflicts: [], skipped: [], ...over } as InstallPlan;
}

describe('planDescription', () => {
  it.each([
    ['no files, no description', [], undefined],
    ['one file', [file({ size: 1536 })], '1 file · 1.5 KB'],
    ['sizes summed', [file({ size: 1024 * 1024 }), file({ size: 512 * 1024 })], '2 files · 1.5 MB'],
  ])('%s', (_, files, expected) => {
    expect(planDescription(plan({ files }))).toBe(expected);
  });
});

describe('plannedFileChip', () => {
  it.each([
    [{ reason: 'requested' }, 'Selected', 'chip chip--accent'],
    [{ reason: 'update' }, 'Update', 'chip chip--success'],
    [{ reason: 'dependency', requiredBy: 'Iris' }, 'Needed by Iris', 'chip'],
    [{ reason: 'dependency', requiredBy: null }, 'Needed by a mod', 'chip'],
    [{ reason: 'dependency', requiredBy: '' }, 'Needed by a mod', 'chip'],
  ] as [Partial<PlannedFile>, string, string][])('%o', (over, label, className) => {
    expect(plannedFileChip(file(over))).toEqual({ label, className });
  });
});

describe('plan body and install rules', () => {
  const full = plan({
    files: [file({})],
    conflicts: ['OptiFine conflicts with Sodium'],
    warnings: ['Fabric API is needed'],
    skipped: ['Iris has no version for 1.7.10'],
  });

  it('keeps conflicts apart and orders warnings before skipped entries', () => {
    expect(planNotices(full)).toEqual({
      conflicts: ['OptiFine conflicts with Sodium'],
      needsAcknowledgement: true,
      notes: [
        { tone: 'warning', text: 'Fabric API is needed' },
        { tone: 'info', text: 'Iris has no version for 1.7.10' },
      ],
    });
  });

  it.each([
    ['conflicts, box unticked', full, false, false],
    ['conflicts, box ticked', full, true, true],
    ['no conflicts', plan({ files: [file({})] }), false, true],
    ['nothing to install', plan({ warnings: ['x'] }), true, false],
  ])('%s', (_, p, ticked, expected) => {
    expect(canInstallPlan(p, ticked)).toBe(expected);
  });
});
