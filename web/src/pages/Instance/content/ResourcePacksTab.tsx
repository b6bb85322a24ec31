import { ArchiveRestore, Compass, FilePlus, FolderOpen, GripVertical, Image, Trash2 } from 'lucide-react';
import { Reorder } from 'motion/react';
import { useMemo, useState } from 'react';
import { useStore } from 'zustand';

import { Button, EmptyState, IconButton, Notice, openFileDialog, Skeleton, Toggle, useReply } from '../../../controls';
import { api, ContentRevision, errorMessage, NavigationStore, toast } from '../../../store';
import type { InstanceView, ResourcePackRow } from '../../../store';
import { laterSave } from '../laterSave';
import { FileDropWatcher, zipsOf } from './FileDropWatcher';
import { PackSummary } from './PackSummary';
import { TrashDialog } from './TrashDialog';

export const PACK_ORDER_MS = 350;

const browsePacks = (id: string) => NavigationStore.getState().navigate('discover', { type: 'resourcepack', target: id });

function orderSave(id: string) {
  return laterSave<string[]>(PACK_ORDER_MS, (enabled) =>
    api.setResourcePacks(id, enabled).then(
      () => undefined,
      (e: unknown) => void toast.error("Couldn't save pack order", errorMessage(e)),
    ),
  );
}

export function ResourcePacksTab({ instance }: { instance: InstanceView }) {
  const revision = useStore(ContentRevision, (s) => s.v);
  const [rows, setRows] = useState<ResourcePackRow[] | null>(null);
  const [enabled, setEnabled] = useState<string[]>([]);
  const [trashOpen, setTrashOpen] = useState(false);
  const save = useMemo(() => orderSave(instance.id), [instance.id]);

  const { reload: read } = useReply(() => api.listResourcePacks(instance.id), [instance.id, revision], {
    onReply: (list) => {
      setRows(list);
      setEnabled(list.filter((r) => r.enabled).map((r) => r.fileName));
    },
    onError: (e) => toast.error("Couldn't read resource packs", errorMessage(e)),
  });

  const order = (next: string[]) => {
    setEnabled(next);
    save.change(next);
  };
  const byName = useMemo(() => new Map((rows ?? []).map((r) => [r.fileName, r])), [rows]);
  const available = (rows ?? []).filter((r) => !enabled.includes(r.fileName));

  const addFiles = async (paths: string[]) => {
    const zips = zipsOf(paths);
    if (zips.length === 0) {
      toast.warning('Resource packs are .zip files');
      return;
    }
    try {
      await api.importContentFiles(instance.id, 'resourcepack', zips);
      read();
    } catch (e) {
      toast.error("Couldn't add the packs", errorMessage(e));
    }
  };
  const pick = async () => {
    const paths = await openFileDialog({ multiple: true, filters: [{ name: 'Resource packs', extensions: ['zip'] }] });
    if (paths && paths.length > 0) await addFiles(paths);
  };
  const remove = async (pack: ResourcePackRow) => {
    try {
      await api.removeContent(instance.id, [`resourcepacks/${pack.fileName}`]);
    } catch (e) {
      toast.error("Couldn't remove", errorMessage(e));
    }
    read();
  };

  return (
    <div className="content-tab">
      <div className="content-toolbar">
        <span className="t-muted">Packs higher in the list override the ones below. Drag to reorder.</span>
        <span className="spacer" />
        <IconButton label="Open folder" onClick={() => void api.openInstanceFolder(instance.id, 'resourcepacks').catch(() => undefined)}>
          <FolderOpen />
        </IconButton>
        <Button icon={FilePlus} onClick={() => void pick()}>
          Add files
        </Button>
        <Button icon={Compass} onClick={() => browsePacks(instance.id)}>
          Browse packs
        </Button>
        <IconButton label="Recently removed" onClick={() => setTrashOpen(true)}>
          <ArchiveRestore />
        </IconButton>
      </div>
      {instance.running && (
        <Notice tone="warning">
          Close the game to change resource packs. Minecraft saves its own pack list when it closes, so changes made
          now would be lost.
        </Notice>
      )}
      <FileDropWatcher text="Drop .zip resource packs here" onDrop={(p) => void addFiles(p)} />
      {rows === null ? (
        <div className="content-list">
          {[0, 1, 2].map((i) => (
            <div key={i} className="content-row">
              <Skeleton w={44} h={44} r={8} />
              <Skeleton w="40%" />
            </div>
          ))}
        </div>
      ) : rows.length === 0 ? (
        <EmptyState
          icon={Image}
          title="No resource packs"
          action={
            <Button variant="primary" icon={Compass} onClick={() => browsePacks(instance.id)}>
              Browse Modrinth
            </Button>
          }
        >
          Resource packs change textures, sounds and fonts. Add some from Modrinth or drop .zip files here.
        </EmptyState>
      ) : (
        <>
          <div className="t-label">{`Enabled · ${enabled.length}`}</div>
          {enabled.length === 0 ? (
            <div className="t-faint">No packs enabled — the game uses its default look.</div>
          ) : (
            <Reorder.Group axis="y" values={enabled} onReorder={order} className="content-list" as="div">
              {enabled.map((name) => {
                const pack = byName.get(name);
                if (!pack) return null;
                return (
                  <Reorder.Item
                    key={name}
                    value={name}
                    as="div"
                    className="content-row content-row--drag"
                    whileDrag={{ scale: 1.02, zIndex: 2 }}
                  >
                    <GripVertical className="drag-handle" aria-hidden="true" />
                    <PackSummary pack={pack} />
                    <Toggle label="Disable" checked onChange={() => order(enabled.filter((n) => n !== name))} />
                  </Reorder.Item>
                );
              })}
            </Reorder.Group>
          )}
          {available.length > 0 && (
            <>
              <div className="t-label">{`Available · ${available.length}`}</div>
              <div className="content-list">
                {available.map((pack) => (
                  <div key={pack.fileName} className="content-row">
                    <span className="drag-gap" />
                    <PackSummary pack={pack} />
                    <IconButton label="Remove" size="sm" onClick={() => void remove(pack)}>
                      <Trash2 />
                    </IconButton>
                    <Toggle label="Enable" checked={false} onChange={() => order([pack.fileName, ...enabled])} />
                  </div>
                ))}
              </div>
            </>
          )}
        </>
      )}
      <TrashDialog instanceId={instance.id} open={trashOpen} onClose={() => setTrashOpen(false)} onRestored={read} />
    </div>
  );
}
