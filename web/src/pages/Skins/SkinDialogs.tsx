import { Pencil, Upload } from 'lucide-react';
import { useState } from 'react';

import { Button, Modal, Segmented, TextField } from '../../controls';
import { api, errorMessage, toast } from '../../store';
import type { SkinView } from '../../store';

export interface AddingSkin {
  path: string;
  name: string;
  model: string;
}

// The name a picked file gets: its own name without folders or ".png".
export function skinNameOf(path: string): string {
  const file = path.split(/[\\/]/).pop() ?? path;
  return file.replace(/\.png$/i, '');
}

export function AddSkinDialog({
  adding,
  onClose,
  onAdded,
}: {
  adding: AddingSkin | null;
  onClose: () => void;
  onAdded: (skin: SkinView) => void;
}) {
  const [name, setName] = useState(adding?.name ?? '');
  const [model, setModel] = useState(adding?.model ?? 'classic');
  const [busy, setBusy] = useState(false);
  // A new pick starts from its own name, already in the first frame.
  const [shownFor, setShownFor] = useState(adding);
  if (adding !== shownFor) {
    setShownFor(adding);
    if (adding) {
      setName(adding.name);
      setModel(adding.model);
    }
  }

  const add = async () => {
    if (!adding) return;
    setBusy(true);
    try {
      const skin = await api.importSkin(adding.path, name, model);
      onAdded(skin);
    } catch (e) {
      toast.error("Couldn't add the skin", errorMessage(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      open={adding !== null}
      onClose={onClose}
      title="Add skin"
      icon={Upload}
      footer={
        <>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" loading={busy} onClick={add}>
            Add to library
          </Button>
        </>
      }
    >
      <div className="col skin-dialog-body">
        <TextField value={name} onChange={setName} placeholder="Name" />
        <div className="row">
          <span className="grow t-muted">Arm style</span>
          <Segmented
            value={model}
            onChange={setModel}
            options={[
              { value: 'classic', label: 'Classic (4px)' },
              { value: 'slim', label: 'Slim (3px)' },
            ]}
          />
        </div>
      </div>
    </Modal>
  );
}

export function EditSkinDialog({
  skin,
  onClose,
  onSaved,
}: {
  skin: SkinView | null;
  onClose: () => void;
  onSaved: () => void;
}) {
  const [name, setName] = useState(skin?.name ?? '');
  const [model, setModel] = useState(skin?.model === 'slim' ? 'slim' : 'classic');
  const [busy, setBusy] = useState(false);
  const [shownFor, setShownFor] = useState(skin);
  if (skin !== shownFor) {
    setShownFor(skin);
    if (skin) {
      setName(skin.name);
      setModel(skin.model === 'slim' ? 'slim' : 'classic');
    }
  }

  const save = async () => {
    if (!skin) return;
    setBusy(true);
    try {
      await api.updateSkin(skin.id, name, model);
    } catch (e) {
      toast.error("Couldn't save", errorMessage(e));
    }
    setBusy(false);
    onSaved();
  };

  return (
    <Modal
      open={skin !== null}
      onClose={onClose}
      title="Edit skin"
      icon={Pencil}
      footer={
        <>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" loading={busy} onClick={save}>
            Save
          </Button>
        </>
      }
    >
      <div className="col skin-dialog-body">
        <TextField value={name} onChange={setName} placeholder="Name" />
        <Segmented
          value={model}
          onChange={setModel}
          options={[
            { value: 'classic', label: 'Classic arms' },
            { value: 'slim', label: 'Slim arms' },
          ]}
        />
      </div>
    </Modal>
  );
}
