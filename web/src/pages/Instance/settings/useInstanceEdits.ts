import { useEffect, useMemo, useState } from 'react';

import { api, errorMessage, InstancesStore, toast } from '../../../store';
import type { Instance, InstanceView } from '../../../store';
import { instanceRecordOf } from '../instanceModel';
import { laterSave, type LaterSave } from '../laterSave';

export const AUTOSAVE_MS = 400;

export type InstanceEdits = LaterSave<Partial<Instance>>;

export function latestView(id: string): InstanceView | undefined {
  return InstancesStore.getState().instances.find((i) => i.id === id);
}

// Each save lays the edits over the newest record the store holds, so keys
// changed elsewhere meanwhile (a play, a version change) are kept.
function instanceEdits(id: string): InstanceEdits {
  return laterSave<Partial<Instance>>(
    AUTOSAVE_MS,
    async (edits) => {
      const view = latestView(id);
      if (!view) return;
      try {
        await api.updateInstance({ ...instanceRecordOf(view), ...edits });
        await InstancesStore.getState().refresh();
      } catch (e) {
        toast.error("Couldn't save", errorMessage(e));
      }
    },
    (waiting, change) => ({ ...waiting, ...change }),
  );
}

// The settings tab's working copy: edits show at once and are saved after
// a pause; a record pushed while edits wait does not undo them.
export function useInstanceEdits(instance: InstanceView) {
  const edits = useMemo(() => instanceEdits(instance.id), [instance.id]);
  const [working, setWorking] = useState<Instance>(() => instanceRecordOf(instance));
  useEffect(() => {
    if (!edits.waiting()) setWorking(instanceRecordOf(instance));
  }, [instance, edits]);
  const edit = (change: Partial<Instance>) => {
    setWorking((w) => ({ ...w, ...change }));
    edits.change(change);
  };
  return { working, edit, edits };
}
