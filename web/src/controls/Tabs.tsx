import { useId, type CSSProperties, type ReactNode } from 'react';
import { motion } from 'motion/react';

import { renderIcon, type IconLike } from './icon';

export interface TabItem<T extends string = string> {
  id: T;
  label: ReactNode;
  icon?: IconLike;
  count?: number;
}

export interface TabsProps<T extends string = string> {
  items: TabItem<T>[];
  value: T;
  onChange: (id: T) => void;
  style?: CSSProperties;
  className?: string;
}

export function Tabs<T extends string = string>({ items, value, onChange, style, className }: TabsProps<T>) {
  // Each tab row slides its own indicator.
  const layoutId = `tab-indicator-${useId()}`;
  return (
    <div className={className ? `tabs ${className}` : 'tabs'} role="tablist" style={style}>
      {items.map((item) => {
        const selected = item.id === value;
        return (
          <button
            key={item.id}
            type="button"
            role="tab"
            aria-selected={selected}
            className="tab"
            onClick={() => onChange(item.id)}
          >
            {renderIcon(item.icon)}
            <span>{item.label}</span>
            {item.count != null && <span className="tab-count">{item.count}</span>}
            {selected && (
              <motion.span
                className="tab-indicator"
                layoutId={layoutId}
                transition={{ type: 'spring', stiffness: 500, damping: 40 }}
              />
            )}
          </button>
        );
      })}
    </div>
  );
}
