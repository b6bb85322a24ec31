import { Check } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useStore } from 'zustand';

import { Button, Skeleton } from '../../controls';
import { api, ContentRevision, DialogStore, errorMessage, toast } from '../../store';
import type { ContentRow, InstanceView } from '../../store';

const OPTIFINE_PROJECT = '89Wsn8GD';

// Whether the instance's enabled mods draw OptiFine capes.
export function showsOptiFineCapes(rows: ContentRow[]): boolean {
  return rows.some((r) => {
    if (!r.enabled) return false;
    const file = r.fileName.toLowerCase();
    return r.projectId === OPTIFINE_PROJECT || file.includes('optifine') || file.includes('optifabric');
  });
}

export function OptiFineInGameStatus({ instance }: { instance: InstanceView | undefined }) {
  const revision = useStore(ContentRevision, (s) => s.v);
  const [on, setOn] = useState<{ id: string; value: boolean } | null>(null);
  const [adding, setAdding] = useState(false);
  const vanilla = instance?.loader === 'vanilla';

  useEffect(() => {
    if (!instance || vanilla) return;
    let live = true;
    setOn(null);
    api.listContent(instance.id, 'mod').then(
      (rows) => live && setOn({ id: instance.id, value: showsOptiFineCapes(rows) }),
      () => live && setOn({ id: instance.id, value: false }),
    );
    return () => {
      live = false;
    };
  }, [instance?.id, vanilla, revision]);

  if (!instance) return null;
  if (vanilla)
    return (
      <div className="of-ingame t-faint">
        {instance.name} is vanilla, which can't draw OptiFine capes. Pick a Fabric or Forge instance to see them in
        game.
      </div>
    );
  if (on?.id !== instance.id) return <Skeleton h={34} />;
  if (on.value)
    return (
      <div className="of-ingame of-ingame--on">
        <Check aria-hidden="true" />
        <span>
          Shows in game in <b>{instance.name}</b>
        </span>
      </div>
    );

  const addCapesMod = async () => {
    setAdding(true);
    try {
      const plan = await api.planInstall(instance.id, [{ projectId: 'capes', projectType: 'mod', title: 'Capes' }]);
      DialogStore.getState().set({ plan: { title: 'Show OptiFine capes in game', plan } });
    } catch (e) {
      toast.error("Couldn't add the Capes mod", errorMessage(e));
    } finally {
      setAdding(false);
    }
  };
  return (
    <div className="of-ingame">
      <span className="grow">
        Not shown in <b>{instance.name}</b> yet. The Capes mod draws OptiFine capes in game.
      </span>
      <Button size="sm" loading={adding} onClick={addCapesMod}>
        Add Capes mod
      </Button>
    </div>
  );
}
