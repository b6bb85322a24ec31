import { Field, Toggle } from '../../controls';
import type { NotificationSettings, Settings } from '../../store';
import { SectionTitle, write } from './parts';

const ROWS: { key: keyof NotificationSettings; label: string; desc: string }[] = [
  { key: 'downloads', label: 'Downloads and installs', desc: 'When an install, modpack or backup finishes.' },
  { key: 'crashes', label: 'Crash reports', desc: 'Show what went wrong when Minecraft closes unexpectedly.' },
  { key: 'gameUpdates', label: 'Minecraft updates', desc: 'Highlight new releases in the Home news section.' },
];

export function NotificationsSection({ settings }: { settings: Settings }) {
  return (
    <>
      <SectionTitle>Notifications</SectionTitle>
      {ROWS.map((r) => (
        <Field key={r.key} label={r.label} description={r.desc}>
          <Toggle
            label={r.label}
            checked={settings.notifications[r.key]}
            onChange={(on) => write({ notifications: { ...settings.notifications, [r.key]: on } })}
          />
        </Field>
      ))}
    </>
  );
}
