import { useState } from 'react';
import { RotateCcw } from 'lucide-react';

import { BrandMark, Button, ConfirmDialog, Field, useAppVersion } from '../../controls';
import { api, errorMessage, SettingsStore, toast, type Settings } from '../../store';
import { SectionTitle, SubHeading } from './parts';
import { UpdateRows } from './UpdateRows';

function ResetRow() {
  const [open, setOpen] = useState(false);
  const reset = async () => {
    try {
      SettingsStore.getState().replace(await api.resetSettings());
      toast.success('Settings reset');
    } catch (e) {
      toast.error("Couldn't reset", errorMessage(e));
    }
    setOpen(false);
  };
  return (
    <Field
      label="Reset all settings"
      description="Restores appearance and launcher settings to their defaults. Accounts, instances and skins are kept."
    >
      <Button size="sm" variant="danger" icon={<RotateCcw />} onClick={() => setOpen(true)}>
        Reset
      </Button>
      <ConfirmDialog
        open={open}
        danger
        title="Reset all settings?"
        description="Appearance, behaviour and defaults go back to how they were on first launch."
        confirmLabel="Reset"
        onConfirm={() => void reset()}
        onClose={() => setOpen(false)}
      />
    </Field>
  );
}

export function AboutSection(_props: { settings: Settings }) {
  const version = useAppVersion();
  return (
    <>
      <SectionTitle>About</SectionTitle>
      <div className="about">
        <BrandMark size={56} />
        <div>
          <div className="about-name">Quarn</div>
          <div className="t-muted">Version {version ?? '…'}</div>
        </div>
      </div>
      <p className="t-muted">
        Not an official Minecraft product. Not approved by or associated with Mojang or Microsoft. Mods and packs are
        provided by Modrinth and their authors.
      </p>
      <SubHeading>Updates</SubHeading>
      <UpdateRows />
      <SubHeading>Reset</SubHeading>
      <ResetRow />
    </>
  );
}
