import { Fragment, useRef, useState, type ReactNode, type RefObject } from 'react';

import { classNames } from './classNames';
import { renderIcon, type IconLike } from './icon';
import { Popover } from './Popover';

export interface MenuItem {
  label: ReactNode;
  icon?: IconLike;
  onSelect: () => void;
  danger?: boolean;
  disabled?: boolean;
  separatorBefore?: boolean;
}

export interface MenuTriggerProps {
  ref: RefObject<HTMLButtonElement | null>;
  onClick: () => void;
  open: boolean;
}

export interface MenuProps {
  trigger: (props: MenuTriggerProps) => ReactNode;
  items: MenuItem[];
  align?: 'start' | 'end';
}

export function Menu({ trigger, items, align = 'end' }: MenuProps) {
  const ref = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  return (
    <>
      {trigger({ ref, onClick: () => setOpen((o) => !o), open })}
      <Popover anchor={ref} open={open} onClose={() => setOpen(false)} align={align} width={210} menu>
        <div role="menu">
          {items.map((item, i) => (
            <Fragment key={i}>
              {item.separatorBefore && <div className="menu-sep" role="separator" />}
              <button
                type="button"
                role="menuitem"
                className={classNames('menu-item', item.danger && 'menu-item--danger')}
                disabled={item.disabled}
                onClick={() => {
                  setOpen(false);
                  item.onSelect();
                }}
              >
                {renderIcon(item.icon)}
                <span className="truncate">{item.label}</span>
              </button>
            </Fragment>
          ))}
        </div>
      </Popover>
    </>
  );
}
