import { useStore } from 'zustand';

import { InstancesStore } from '../../store';
import { PageFrame } from '../../frame/PageFrame';

export function InstancePage({ id }: { id?: string; tab?: string }) {
  const name = useStore(InstancesStore, (s) => s.instances.find((i) => i.id === id)?.name);
  return <PageFrame title={name ?? 'Instance'} />;
}
