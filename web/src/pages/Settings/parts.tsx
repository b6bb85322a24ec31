import type { ReactNode } from 'react';

import { SettingsStore, type Settings } from '../../store';

// What every section shares: its title, its sub-headings, and the one way a
// row writes its key.

export function SectionTitle({ children }: { children: ReactNode }) {
  return <h2 className="settings-title">{children}</h2>;
}

export function SubHeading({ children }: { children: ReactNode }) {
  return <div className="settings-sub">{children}</div>;
}

export function write(partial: Partial<Settings>): void {
  SettingsStore.getState().update(partial);
}
