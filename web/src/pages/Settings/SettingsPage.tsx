import { useEffect, useState, type ComponentType } from 'react';
import { motion } from 'motion/react';
import { Bell, Coffee, Gamepad2, HardDrive, Info, Palette, Rocket, UserRound } from 'lucide-react';

import { useSettings, type PageParams, type Settings, type SettingsSection } from '../../store';
import { AboutSection } from './AboutSection';
import { AccountsSection } from './AccountsSection';
import { AppearanceSection } from './AppearanceSection';
import { GameSection } from './GameSection';
import { JavaSection } from './JavaSection';
import { LauncherSection } from './LauncherSection';
import { NotificationsSection } from './NotificationsSection';
import { StorageSection } from './StorageSection';
import { isSectionId } from './settingsModel';
import './settings.css';

interface Section {
  id: SettingsSection;
  label: string;
  icon: ComponentType;
  body: ComponentType<{ settings: Settings }>;
}

const SECTIONS: Section[] = [
  { id: 'appearance', label: 'Appearance', icon: Palette, body: AppearanceSection },
  { id: 'launcher', label: 'Launcher', icon: Rocket, body: LauncherSection },
  { id: 'game', label: 'Game defaults', icon: Gamepad2, body: GameSection },
  { id: 'java', label: 'Java', icon: Coffee, body: JavaSection },
  { id: 'storage', label: 'Downloads & storage', icon: HardDrive, body: StorageSection },
  { id: 'accounts', label: 'Accounts', icon: UserRound, body: AccountsSection },
  { id: 'notifications', label: 'Notifications', icon: Bell, body: NotificationsSection },
  { id: 'about', label: 'About', icon: Info, body: AboutSection },
];

export function SettingsPage({ section }: PageParams['settings']) {
  const settings = useSettings();
  // An unknown section highlights nothing and shows an empty panel.
  const [current, setCurrent] = useState<string>(section ?? 'appearance');
  // Asked for another section while the page shows: go there.
  useEffect(() => {
    if (section) setCurrent(section);
  }, [section]);
  if (!settings) return null;
  const shown = isSectionId(current) ? SECTIONS.find((s) => s.id === current) : undefined;
  const Body = shown?.body;
  return (
    <div className="page">
      <div className="page-inner">
        <div className="page-head">
          <div>
            <h1 className="t-title">Settings</h1>
            <p>Changes save automatically.</p>
          </div>
        </div>
        <div className="settings-layout">
          <nav className="glass settings-nav" aria-label="Settings">
            {SECTIONS.map(({ id, label, icon: Icon }) => (
              <button
                key={id}
                type="button"
                className="nav-item"
                aria-current={id === current ? 'page' : undefined}
                onClick={() => setCurrent(id)}
              >
                <span className="nav-hover" aria-hidden="true" />
                {id === current && (
                  <motion.span
                    className="nav-active"
                    layoutId="settings-nav-active"
                    transition={{ type: 'spring', stiffness: 480, damping: 38 }}
                  />
                )}
                <Icon />
                <span>{label}</span>
              </button>
            ))}
          </nav>
          <motion.section
            key={current}
            className="glass settings-panel"
            data-section={current}
            initial={{ opacity: 0, y: 8 }}
            animate={{ opacity: 1, y: 0 }}
            transition={{ type: 'spring', stiffness: 380, damping: 34 }}
          >
            {Body && <Body settings={settings} />}
          </motion.section>
        </div>
      </div>
    </div>
  );
}
