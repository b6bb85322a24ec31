import { performanceModsFor, planRequestFor } from '../../performance/catalogue';
import { api, InstancesStore, SettingsStore, toast } from '../../store';
import type { GameVersion } from '../../store';

export type QuickStartKind = 'vanilla' | 'fabric';

// The newest release that Fabric supports, in manifest order; the latest
// release itself when Fabric supports none.
export function pickFabricVersion(latest: string, versions: readonly GameVersion[], supported: readonly string[]): string {
  const known = new Set(supported);
  return versions.find((v) => v.kind === 'release' && known.has(v.id))?.id ?? latest;
}

const QuickStarts: Record<QuickStartKind, { name: (v: string) => string; icon: string }> = {
  vanilla: { name: (v) => `Minecraft ${v}`, icon: 'grass' },
  fabric: { name: (v) => `Fabric ${v} · Performance`, icon: 'diamond' },
};

// Creates the instance, selects it and starts its install; the install then
// runs as a task. A Fabric start also downloads the whole performance
// catalogue without asking. Rejects with the first failure.
export async function runQuickStart(kind: QuickStartKind): Promise<void> {
  let version: string = await api.latestRelease();
  if (kind === 'fabric') {
    const [supported, versions] = await Promise.all([api.listLoaderGameVersions('fabric'), api.listGameVersions()]);
    version = pickFabricVersion(version, versions, supported);
  }
  const created = await api.createInstance({
    name: QuickStarts[kind].name(version),
    gameVersion: version,
    loader: kind,
    loaderVersion: null,
    icon: QuickStarts[kind].icon,
  });
  SettingsStore.getState().update({ selectedInstance: created.id, onboarded: true });
  await InstancesStore.getState().refresh();
  await api.installInstance(created.id, false);
  if (kind !== 'fabric') return;
  const plan = await api.planInstall(created.id, performanceModsFor('fabric', 'all').map(planRequestFor));
  await api.applyPlan(plan);
  toast.success('Performance pack on its way', `${plan.files.length} optimization mods are downloading.`);
}
