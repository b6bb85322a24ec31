import { Compass, Earth, Sparkles, Zap } from 'lucide-react';
import type { ReactNode } from 'react';
import { useState } from 'react';
import { classNames, ProgressBar } from '../../controls';
import { DialogStore, errorMessage, NavigationStore, toast } from '../../store';
import { runQuickStart } from './quickStart';
import type { QuickStartKind } from './quickStart';

interface WelcomeCard {
  icon: ReactNode;
  title: string;
  text: string;
  accent?: boolean;
  quickStart?: QuickStartKind;
  open?: () => void;
}

const Cards: WelcomeCard[] = [
  {
    icon: <Earth />,
    title: 'Latest release',
    text: 'The newest version of Minecraft, unmodified.',
    quickStart: 'vanilla',
  },
  {
    icon: <Zap />,
    title: 'Fabric + performance',
    text: 'Sodium, Lithium and friends, preinstalled for high frame rates.',
    accent: true,
    quickStart: 'fabric',
  },
  {
    icon: <Compass />,
    title: 'Browse modpacks',
    text: 'Install a complete modpack from Modrinth in one click.',
    open: () => NavigationStore.getState().navigate('discover', { type: 'modpack' }),
  },
  {
    icon: <Sparkles />,
    title: 'Custom setup',
    text: 'Choose any version and Fabric, Quilt, Forge or NeoForge.',
    open: () => DialogStore.getState().set({ createInstance: true }),
  },
];

export function WelcomePanel() {
  const [starting, setStarting] = useState<QuickStartKind | null>(null);

  const start = async (kind: QuickStartKind) => {
    setStarting(kind);
    try {
      await runQuickStart(kind);
    } catch (e) {
      toast.error("Couldn't set up the instance", errorMessage(e));
    } finally {
      setStarting(null);
    }
  };

  return (
    <section className="welcome">
      <div className="t-label">Welcome</div>
      <h1 className="t-hero">Let's get you playing.</h1>
      <p className="welcome-lead t-muted">
        Pick a starting point. Quarn downloads everything it needs, verifies every file, and keeps each instance's mods
        and worlds separate.
      </p>
      <div className="welcome-grid">
        {Cards.map((card) => (
          <button
            key={card.title}
            type="button"
            className={classNames('welcome-card glass', card.accent && 'welcome-card--accent')}
            disabled={starting !== null}
            onClick={() => (card.quickStart ? void start(card.quickStart) : card.open?.())}
          >
            <span className="welcome-icon">{card.icon}</span>
            <span className="welcome-title">{card.title}</span>
            <span className="t-muted">{card.text}</span>
            {card.quickStart && starting === card.quickStart && <ProgressBar thin label={card.title} />}
          </button>
        ))}
      </div>
    </section>
  );
}
