import { useStore } from 'zustand';

import { Button, Field, Toggle } from '../../controls';
import { checkForUpdate, DialogStore, UpdaterStore, useSettings } from '../../store';
import { write } from './parts';

function twoDigits(n: number): string {
  return String(n).padStart(2, '0');
}

function checkedAt(ms: number): string {
  const d = new Date(ms);
  return `${twoDigits(d.getHours())}:${twoDigits(d.getMinutes())}`;
}

// The About section's two update rows.
export function UpdateRows() {
  const { status, update, error, lastChecked } = useStore(UpdaterStore);
  const settings = useSettings();
  const available = status === 'available' && update !== null;
  const label = available
    ? `Quarn ${update.version} is available`
    : status === 'current'
      ? "You're on the latest version"
      : 'Check for updates';
  const description =
    status === 'error' && error
      ? `Couldn't check: ${error}`
      : lastChecked !== null
        ? `Last checked ${checkedAt(lastChecked)}.`
        : 'Updates are signed, so Quarn only installs real ones.';
  return (
    <>
      <Field label={label} description={description}>
        {available ? (
          <Button size="sm" variant="primary" onClick={() => DialogStore.getState().set({ update: true })}>
            See update
          </Button>
        ) : (
          <Button size="sm" loading={status === 'checking'} onClick={() => void checkForUpdate(false)}>
            Check now
          </Button>
        )}
      </Field>
      {settings && (
        <Field label="Check automatically" description="When Quarn starts and every few hours. You always choose when to install.">
          <Toggle label="Check automatically" checked={settings.checkUpdates} onChange={(checkUpdates) => write({ checkUpdates })} />
        </Field>
      )}
    </>
  );
}
