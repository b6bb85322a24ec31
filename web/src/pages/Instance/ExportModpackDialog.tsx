import { FileDown } from 'lucide-react';
import { useState } from 'react';

import { Button, Modal, saveFileDialog, TextField, Toggle } from '../../controls';
import { api, errorMessage, toast } from '../../store';
import type { InstanceView } from '../../store';
import { exportFileName } from './instanceModel';

const CHOICES: { id: string; label: string; description?: string }[] = [
  { id: 'mods', label: 'Mods', description: 'Modrinth mods are linked; other jars are bundled.' },
  { id: 'config', label: 'Mod configuration', description: 'The config folder.' },
  { id: 'resourcepacks', label: 'Resource packs' },
  { id: 'shaderpacks', label: 'Shader packs' },
  { id: 'options.txt', label: 'Game options', description: 'Video settings, controls and keybinds.' },
];

export function ExportModpackDialog({
  instance,
  open,
  onClose,
}: {
  instance: InstanceView;
  open: boolean;
  onClose: () => void;
}) {
  const [name, setName] = useState(instance.name);
  const [version, setVersion] = useState('1.0.0');
  const [include, setInclude] = useState<string[]>(['mods', 'config', 'resourcepacks', 'shaderpacks']);
  const [busy, setBusy] = useState(false);

  const toggle = (id: string, on: boolean) =>
    setInclude((ids) => (on ? [...ids.filter((x) => x !== id), id] : ids.filter((x) => x !== id)));

  const run = async () => {
    const outPath = await saveFileDialog({
      defaultPath: exportFileName(name, version),
      filters: [{ name: 'Modrinth modpack', extensions: ['mrpack'] }],
    });
    if (!outPath) return;
    setBusy(true);
    try {
      await api.exportModpack(instance.id, { name, version, include, outPath });
      onClose();
    } catch (e) {
      toast.error('Export failed', errorMessage(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      open={open}
      onClose={onClose}
      icon={FileDown}
      title="Export as Modrinth modpack"
      description="Creates a .mrpack file anyone can import into Quarn, Prism Launcher or the Modrinth App."
      footer={
        <>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" loading={busy} onClick={() => void run()}>
            Export
          </Button>
        </>
      }
    >
      <div className="export-names">
        <TextField value={name} onChange={setName} placeholder="Pack name" aria-label="Pack name" className="grow" />
        <TextField value={version} onChange={setVersion} placeholder="1.0.0" aria-label="Version" style={{ width: 110 }} />
      </div>
      <div className="glass-inset export-choices">
        {CHOICES.map((c) => (
          <div key={c.id} className="export-choice">
            <div className="grow">
              <div className="export-choice-label">{c.label}</div>
              {c.description && <div className="t-faint export-choice-desc">{c.description}</div>}
            </div>
            <Toggle label={c.label} checked={include.includes(c.id)} onChange={(on) => toggle(c.id, on)} />
          </div>
        ))}
      </div>
    </Modal>
  );
}
