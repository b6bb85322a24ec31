import { useRef, useState } from 'react';

import { InstanceIcon, instanceIconKeys, Popover } from '../../../controls';

export function IconPicker({ icon, onPick }: { icon: string; onPick: (icon: string) => void }) {
  const anchor = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        ref={anchor}
        type="button"
        className="icon-picker"
        aria-label="Change icon"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <InstanceIcon icon={icon} size={40} />
      </button>
      <Popover anchor={anchor} open={open} onClose={() => setOpen(false)} align="end" width={290} menu>
        <div className="icon-picker-grid">
          {instanceIconKeys.map((key) => (
            <button
              key={key}
              type="button"
              className="icon-picker-item"
              aria-label={key}
              aria-pressed={key === icon}
              onClick={() => {
                onPick(key);
                setOpen(false);
              }}
            >
              <InstanceIcon icon={key} size={34} />
            </button>
          ))}
        </div>
      </Popover>
    </>
  );
}
