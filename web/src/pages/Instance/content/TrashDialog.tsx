import { ArchiveRestore, Undo2 } from 'lucide-react';
import { useState } from 'react';

import { Button, Modal, useReply } from '../../../controls';
import { api, errorMessage, formatRelativeTimeInText, toast } from '../../../store';
import type { TrashItem } from '../../../store';

export function TrashDialog({
  instanceId,
  open,
  onClose,
  onRestored,
}: {
  instanceId: string;
  open: boolean;
  onClose: () => void;
  onRestored: () => void;
}) {
  const [items, setItems] = useState<TrashItem[] | null>(null);
  // Read on opening (the list shown starts empty) and again, in place, after
  // every change here.
  const { reload } = useReply(
    (again?: true) => {
      if (!open) return null;
      if (!again) setItems(null);
      return api.listTrash(instanceId);
    },
    [open, instanceId],
    { onReply: setItems, onError: () => setItems([]) },
  );
  const read = () => reload(true);

  const restore = async (item: TrashItem) => {
    try {
      await api.restoreTrash(instanceId, item.trashName);
      await read();
      onRestored();
    } catch (e) {
      toast.error("Couldn't restore", errorMessage(e));
    }
  };
  const empty = async () => {
    try {
      await api.emptyTrash(instanceId);
    } catch (e) {
      toast.error("Couldn't empty the trash", errorMessage(e));
    }
    await read();
  };

  return (
    <Modal
      open={open}
      onClose={onClose}
      icon={ArchiveRestore}
      title="Recently removed"
      description="Removed mods and packs are kept here until you empty it."
      footer={
        <>
          <Button variant="danger" disabled={!items || items.length === 0} onClick={() => void empty()}>
            Empty
          </Button>
          <span className="spacer" />
          <Button onClick={onClose}>Done</Button>
        </>
      }
    >
      {items && items.length === 0 ? (
        <div className="t-faint">Nothing here.</div>
      ) : (
        <div className="trash-list">
          {(items ?? []).map((item) => (
            <div key={item.trashName} className="trash-row">
              <div className="grow trash-row-text">
                <div className="content-title truncate">{item.title}</div>
                <div className="content-sub">
                  {`${item.key.split('/')[0]} · removed ${formatRelativeTimeInText(item.removedAt)}`}
                </div>
              </div>
              <Button size="sm" icon={Undo2} onClick={() => void restore(item)}>
                Restore
              </Button>
            </div>
          ))}
        </div>
      )}
    </Modal>
  );
}
