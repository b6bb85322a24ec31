import { ChevronDown, Plus } from 'lucide-react';
import { useRef, useState } from 'react';
import { useStore } from 'zustand';
import { InstanceIcon, Popover } from '../../controls';
import { DialogStore, InstancesStore, LoaderLabels, SettingsStore } from '../../store';
import type { InstanceView } from '../../store';

export function InstanceSwitcher({ instance }: { instance: InstanceView }) {
  const instances = useStore(InstancesStore, (s) => s.instances);
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLButtonElement>(null);

  const choose = (id: string) => {
    SettingsStore.getState().update({ selectedInstance: id });
    setOpen(false);
  };
  const create = () => {
    setOpen(false);
    DialogStore.getState().set({ createInstance: true });
  };

  return (
    <>
      <button
        ref={anchor}
        type="button"
        className="hero-switch"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <InstanceIcon icon={instance.icon} size={54} />
        <span className="t-hero truncate">{instance.name}</span>
        <ChevronDown className="hero-chevron" />
      </button>
      <Popover anchor={anchor} open={open} onClose={() => setOpen(false)} width={340} menu>
        <div role="menu" aria-label="Switch instance">
          <div className="menu-label t-label" aria-hidden="true">
            Switch instance
          </div>
          {instances.map((item) => (
            <button
              key={item.id}
              type="button"
              role="menuitemradio"
              className="menu-item"
              aria-checked={item.id === instance.id}
              onClick={() => choose(item.id)}
            >
              <InstanceIcon icon={item.icon} size={30} />
              <span className="col grow" style={{ gap: 0, minWidth: 0, alignItems: 'flex-start' }}>
                <span className="truncate">{item.name}</span>
                <span className="t-faint truncate">
                  {item.gameVersion} · {LoaderLabels[item.loader] ?? item.loader}
                </span>
              </span>
            </button>
          ))}
          <div className="menu-sep" role="separator" />
          <button type="button" role="menuitem" className="menu-item" onClick={create}>
            <Plus />
            New instance
          </button>
        </div>
      </Popover>
    </>
  );
}
