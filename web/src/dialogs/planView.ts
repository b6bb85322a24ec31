import { formatBytes } from '../store';
import type { InstallPlan, PlannedFile } from '../store';
import type { Chip } from './loaderChoices';

export function planBytes(plan: InstallPlan): number {
  return plan.files.reduce((sum, f) => sum + (Number.isFinite(f.size) ? f.size : 0), 0);
}

export function planDescription(plan: InstallPlan): string | undefined {
  const n = plan.files.length;
  if (n === 0) return undefined;
  return `${n} ${n === 1 ? 'file' : 'files'} · ${formatBytes(planBytes(plan))}`;
}

export function plannedFileChip(file: PlannedFile): Chip {
  if (file.reason === 'requested') return { label: 'Selected', className: 'chip chip--accent' };
  if (file.reason === 'update') return { label: 'Update', className: 'chip chip--success' };
  return { label: `Needed by ${file.requiredBy || 'a mod'}`, className: 'chip' };
}

// The body reads top-down: what blocks the install, the box that overrides
// it, then what the player should know, then what was left out.
export function planNotices(plan: InstallPlan) {
  return {
    conflicts: plan.conflicts,
    needsAcknowledgement: plan.conflicts.length > 0,
    notes: [
      ...plan.warnings.map((text) => ({ tone: 'warning' as const, text })),
      ...plan.skipped.map((text) => ({ tone: 'info' as const, text })),
    ],
  };
}

export function canInstallPlan(plan: InstallPlan, acknowledged: boolean): boolean {
  return plan.files.length > 0 && (plan.conflicts.length === 0 || acknowledged);
}
