import { Check } from 'lucide-react';
import { useState } from 'react';
import { useStore } from 'zustand';

import { Button, Skeleton, useReply } from '../../controls';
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
  const [adding, setAdding] = useState(false);
  const vanilla = instance?.loader === 'vanilla';
  const id = instance?.id;
  // Unknown while the mods are read (again after every content change); a
  // list that can't be read shows no capes.
  const on = useReply(
    () => (!id || vanilla ? null : api.listContent(id, 'mod').then(showsOptiFineCapes, () => false)),
    [id, vanilla, revision],
  ).value;

  if (!instance) return null;
  if (vanilla)
    return (
      <div className="of-ingame t-faint">
        {instance.name} is vanilla, which can't draw OptiFine capes. Pick a Fabric or Forge instance to see them in
        game.
      </div>
    );
  if (on === undefined) return <Skeleton h={34} />;
  if (on)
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
