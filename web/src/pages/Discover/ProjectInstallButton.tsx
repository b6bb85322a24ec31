import { Check, Download } from 'lucide-react';
import { useState } from 'react';
import { useStore } from 'zustand';

import { Button } from '../../controls';
import { TasksStore } from '../../store';
import type { InstanceView } from '../../store';
import type { DiscoverType } from './discoverModel';
import { installProject } from './installProject';

export interface InstallTarget {
  projectId: string;
  title: string;
  iconUrl: string | null;
}

export function ProjectInstallButton({
  project,
  type,
  target,
  installed,
  size = 'sm',
  versionId,
}: {
  project: InstallTarget;
  type: DiscoverType;
  target: InstanceView | undefined;
  installed: boolean;
  size?: 'sm' | 'md';
  versionId?: string;
}) {
  const [working, setWorking] = useState(false);
  // A task that names the project is this install running in the background.
  const taskRunning = useStore(TasksStore, (s) =>
    Object.values(s.tasks).some((t) => t.state === 'running' && t.title.includes(project.title)),
  );
  if (installed && type !== 'modpack')
    return (
      <Button size={size} icon={Check} disabled onClick={(e) => e.stopPropagation()}>
        Installed
      </Button>
    );
  const content = type !== 'modpack';
  const disabled = content && (!target || (type === 'mod' && target.loader === 'vanilla'));
  const install = async () => {
    setWorking(true);
    try {
      await installProject({ type, projectId: project.projectId, title: project.title, iconUrl: project.iconUrl, target, versionId });
    } finally {
      setWorking(false);
    }
  };
  return (
    <Button
      size={size}
      variant={size === 'md' ? 'primary' : 'default'}
      icon={Download}
      disabled={disabled}
      loading={working || taskRunning}
      onClick={(e) => {
        e.stopPropagation();
        void install();
      }}
    >
      {content ? 'Add' : 'Install'}
    </Button>
  );
}
