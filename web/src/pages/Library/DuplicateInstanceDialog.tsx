import { Copy } from 'lucide-react';
import { useState } from 'react';

import { Button, Modal, TextField } from '../../controls';
import { api, errorMessage, InstancesStore, toast } from '../../store';
import type { InstanceView } from '../../store';

export function DuplicateInstanceDialog({ instance, onClose }: { instance: InstanceView | null; onClose: () => void }) {
  const [typed, setTyped] = useState('');
  const [busy, setBusy] = useState(false);
  const shown = typed || (instance ? `${instance.name} (copy)` : '');
  const close = () => {
    setTyped('');
    onClose();
  };
  const duplicate = async () => {
    if (!instance) return;
    setBusy(true);
    try {
      await api.duplicateInstance(instance.id, shown);
      await InstancesStore.getState().refresh();
      close();
    } catch (e) {
      toast.error("Couldn't duplicate", errorMessage(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal
      open={instance !== null}
      onClose={close}
      icon={Copy}
      title="Duplicate instance"
      description="Copies everything — mods, config, resource packs and worlds. The original isn't touched."
      footer={
        <>
          <Button variant="ghost" onClick={close}>
            Cancel
          </Button>
          <Button variant="primary" loading={busy} onClick={() => void duplicate()}>
            Duplicate
          </Button>
        </>
      }
    >
      <TextField value={shown} onChange={setTyped} placeholder="Name" aria-label="Name" />
    </Modal>
  );
}
