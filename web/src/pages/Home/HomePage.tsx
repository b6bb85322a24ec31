import { motion } from 'motion/react';
import type { ReactNode } from 'react';
import { useStore } from 'zustand';
import { Skeleton } from '../../controls';
import { currentInstance, InstancesStore, SettingsStore } from '../../store';
import { InstanceHero } from './InstanceHero';
import { PatchNotesStrip } from './PatchNotesStrip';
import { QuarnStatusPanel } from './QuarnStatusPanel';
import { QuickAccessPanel } from './QuickAccessPanel';
import { RecentWorldsPanel } from './RecentWorldsPanel';
import { useQuarnStatus } from './useQuarnStatus';
import { WelcomePanel } from './WelcomePanel';
import './home.css';

export function HomePage() {
  const settings = useStore(SettingsStore, (s) => s.settings);
  const instances = useStore(InstancesStore, (s) => s.instances);
  const loaded = useStore(InstancesStore, (s) => s.loaded);
  const instance = currentInstance(instances, settings);
  const status = useQuarnStatus();
  const quarnCape = status && status !== 'error' ? (status.cape ?? null) : null;
  const showNews = settings?.showNews !== false;

  const sections: { key: string; node: ReactNode }[] = [];
  if (loaded && instances.length === 0) sections.push({ key: 'welcome', node: <WelcomePanel /> });
  else if (instance) sections.push({ key: 'hero', node: <InstanceHero instance={instance} quarnCape={quarnCape} /> });
  else sections.push({ key: 'placeholder', node: <HeroPlaceholder /> });
  if (instances.length > 0) {
    sections.push({
      key: 'grid',
      node: (
        <div className="home-grid">
          <RecentWorldsPanel />
          <QuarnStatusPanel status={status} />
          <QuickAccessPanel />
        </div>
      ),
    });
  }
  if (showNews) sections.push({ key: 'news', node: <PatchNotesStrip /> });

  return (
    <div className="page home">
      <div className="page-inner">
        {sections.map((section, i) => (
          <motion.div
            key={section.key}
            initial={{ opacity: 0, y: 14 }}
            animate={{ opacity: 1, y: 0 }}
            transition={{ type: 'spring', stiffness: 300, damping: 30, delay: i * 0.05 }}
          >
            {section.node}
          </motion.div>
        ))}
      </div>
    </div>
  );
}

function HeroPlaceholder() {
  return (
    <section className="hero" aria-hidden>
      <div className="col">
        <Skeleton w={120} h={14} />
        <Skeleton w={380} h={46} />
        <Skeleton w={230} h={60} r={20} />
      </div>
    </section>
  );
}
