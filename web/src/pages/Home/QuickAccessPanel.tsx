import { Boxes, Compass, Gauge, Package, Settings2, Shirt, Sparkles } from 'lucide-react';
import type { ReactNode } from 'react';
import { useStore } from 'zustand';
import { currentInstance, InstancesStore, NavigationStore, SettingsStore } from '../../store';

interface Tile {
  icon: ReactNode;
  label: string;
  go: () => void;
}

export function QuickAccessPanel() {
  const settings = useStore(SettingsStore, (s) => s.settings);
  const instances = useStore(InstancesStore, (s) => s.instances);
  const current = currentInstance(instances, settings);
  const navigate = NavigationStore.getState().navigate;

  const tiles: Tile[] = [
    { icon: <Boxes />, label: 'Mods', go: () => navigate('discover', { type: 'mod' }) },
    { icon: <Package />, label: 'Modpacks', go: () => navigate('discover', { type: 'modpack' }) },
    { icon: <Shirt />, label: 'Skins', go: () => navigate('skins') },
    { icon: <Gauge />, label: 'Performance', go: () => navigate('performance') },
    {
      icon: <Sparkles />,
      label: 'Shaders',
      go: () =>
        current ? navigate('instance', { id: current.id, tab: 'shaders' }) : navigate('discover', { type: 'shader' }),
    },
    { icon: <Settings2 />, label: 'Settings', go: () => navigate('settings') },
  ];

  return (
    <section className="glass panel">
      <div className="panel-head">
        <Compass />
        <h2>Quick access</h2>
      </div>
      <div className="tile-grid">
        {tiles.map((tile) => (
          <button key={tile.label} type="button" className="tile" onClick={tile.go}>
            {tile.icon}
            <span>{tile.label}</span>
          </button>
        ))}
      </div>
    </section>
  );
}
