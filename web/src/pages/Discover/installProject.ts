import { api, DialogStore, errorMessage, InstancesStore, toast } from '../../store';
import type { InstallPlan, InstanceView } from '../../store';
import { dependencyText, type DiscoverType } from './discoverModel';

export interface InstallRequest {
  type: DiscoverType;
  projectId: string;
  title: string;
  iconUrl: string | null;
  target: InstanceView | undefined;
  versionId?: string | null;
}

const isClean = (plan: InstallPlan) =>
  plan.conflicts.length === 0 && plan.warnings.length === 0 && plan.skipped.length === 0 && plan.files.length > 0;

// A clean plan is applied at once; anything to review opens the plan dialog.
// A modpack becomes a new instance. Failures are shown here, never thrown.
export async function installProject(req: InstallRequest): Promise<void> {
  const { type, projectId, title, iconUrl, target, versionId } = req;
  if (type === 'modpack') {
    toast.info(`Installing ${title}`, 'A new instance is being created. Progress is shown in Downloads.');
    api.installModpack(projectId, versionId ?? null, title, iconUrl).then(
      () => InstancesStore.getState().refresh(),
      (e: unknown) => toast.error(`Couldn't install ${title}`, errorMessage(e)),
    );
    return;
  }
  if (!target) {
    toast.warning('Choose an instance to install into');
    return;
  }
  try {
    const plan = await api.planInstall(target.id, [
      { projectId, versionId: versionId ?? undefined, projectType: type, title },
    ]);
    if (!isClean(plan)) {
      DialogStore.getState().set({ plan: { title: `Install ${title}`, plan } });
      return;
    }
    await api.applyPlan(plan);
    if (plan.files.length > 1) toast.info(`Installing ${title}`, dependencyText(plan.files.length));
  } catch (e) {
    toast.error(`Couldn't install ${title}`, errorMessage(e));
  }
}
