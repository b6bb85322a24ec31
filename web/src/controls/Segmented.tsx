import { useId, type ReactNode } from 'react';
import { motion } from 'motion/react';

import { classNames } from './classNames';
import { renderIcon, type IconLike } from './icon';

export interface SegmentedOption<T> {
  value: T;
  label?: ReactNode;
  icon?: IconLike;
}

export interface SegmentedProps<T> {
  value: T;
  options: SegmentedOption<T>[];
  onChange: (value: T) => void;
  size?: 'sm' | 'md';
  className?: string;
}

export function Segmented<T extends string | number | boolean>({
  value,
  options,
  onChange,
  size = 'md',
  className,
}: SegmentedProps<T>) {
  const layoutId = `segmented-pill-${useId()}`;
  return (
    <div className={classNames('segmented', size === 'sm' && 'segmented--sm', className)} role="group">
      {options.map((o) => {
        const chosen = o.value === value;
        return (
          <button key={String(o.value)} type="button" aria-pressed={chosen} onClick={() => onChange(o.value)}>
            {chosen && (
              <motion.span
                className="segmented-pill"
                layoutId={layoutId}
                transition={{ type: 'spring', stiffness: 500, damping: 38 }}
              />
            )}
            {renderIcon(o.icon)}
            {o.label != null && <span>{o.label}</span>}
          </button>
        );
      })}
    </div>
  );
}
