import { Boxes, Earth, Image, ScrollText, Settings2, Sparkles } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useStore } from 'zustand';

import { Button, EmptyState, Tabs, type TabItem } from '../../controls';
import { InstancesStore, NavigationStore, SettingsStore } from '../../store';
import type { InstanceTab, InstanceView, PageParams } from '../../store';
import { ModsTab } from './content/ModsTab';
import { ResourcePacksTab } from './content/ResourcePacksTab';
import { ShadersTab } from './content/ShadersTab';
import { InstanceHeader } from './InstanceHeader';
import { firstTab } from './instanceModel';
import { LogsTab } from './logs/LogsTab';
import { InstanceSettingsTab } from './settings/InstanceSettingsTab';
import { WorldsTab } from './worlds/WorldsTab';
import './instance.css';

const TABS: TabItem<InstanceTab>[] = [
  { id: 'mods', label: 'Mods', icon: Boxes },
  { id: 'resourcepacks', label: 'Resource packs', icon: Image },
  { id: 'shaders', label: 'Shaders', icon: Sparkles },
  { id: 'worlds', label: 'Worlds', icon: Earth },
  { id: 'logs', label: 'Logs', icon: ScrollText },
  { id: 'settings', label: 'Settings', icon: Settings2 },
];

export function InstancePage({ id, tab }: PageParams['instance']) {
  const instance = useStore(InstancesStore, (s) => s.instances.find((i) => i.id === id));
  const loaded = useStore(InstancesStore, (s) => s.loaded);

  // The rest of the application follows the page to this instance.
  const found = instance !== undefined;
  useEffect(() => {
    if (id && found) SettingsStore.getState().update({ selectedInstance: id });
  }, [id, found]);

  if (!instance) {
    if (!loaded) return <div className="page" />;
    return (
      <div className="page">
        <div className="page-inner">
          <div className="glass instance-missing">
            <EmptyState
              title="Instance not found"
              action={<Button onClick={() => NavigationStore.getState().navigate('library')}>Back to Library</Button>}
            >
              It may have been deleted.
            </EmptyState>
          </div>
        </div>
      </div>
    );
  }
  return <InstanceShown instance={instance} initialTab={tab} />;
}

function InstanceShown({ instance, initialTab }: { instance: InstanceView; initialTab?: InstanceTab }) {
  const [tab, setTab] = useState<InstanceTab>(() => firstTab(instance, initialTab));
  useEffect(() => {
    if (initialTab) setTab(firstTab(instance, initialTab));
    // Only a new tab asked of the page moves it; the instance changing while shown does not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [initialTab]);
  return (
    <div className="page">
      <div className="page-inner">
        <InstanceHeader instance={instance} />
        <div className="glass instance-body">
          <Tabs items={TABS} value={tab} onChange={setTab} className="instance-tabs" />
          <div className="instance-tab">
            {/* The tab's own headings sit under its name, as the page's
                sections sit under the instance's. */}
            <h2 className="sr-only">{TABS.find((t) => t.id === tab)?.label}</h2>
            <TabContent tab={tab} instance={instance} />
          </div>
        </div>
      </div>
    </div>
  );
}

function TabContent({ tab, instance }: { tab: InstanceTab; instance: InstanceView }) {
  switch (tab) {
    case 'mods':
      return <ModsTab instance={instance} />;
    case 'resourcepacks':
      return <ResourcePacksTab instance={instance} />;
    case 'shaders':
      return <ShadersTab instance={instance} />;
    case 'worlds':
      return <WorldsTab instance={instance} />;
    case 'logs':
      return <LogsTab instance={instance} />;
    case 'settings':
      return <InstanceSettingsTab instance={instance} />;
  }
}
