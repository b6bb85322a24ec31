import type { ComponentPropsWithRef } from 'react';

import { classNames } from './classNames';

export interface IconButtonProps extends ComponentPropsWithRef<'button'> {
  label: string;
  size?: 'md' | 'sm';
  tip?: boolean;
  tipPos?: 'top' | 'bottom' | 'right';
}

export function IconButton({
  label,
  size = 'md',
  tip = true,
  tipPos,
  className,
  type = 'button',
  children,
  ...rest
}: IconButtonProps) {
  return (
    <button
      {...rest}
      type={type}
      className={classNames('icon-btn', size === 'sm' && 'icon-btn--sm', className)}
      aria-label={label}
      data-tip={tip ? label : undefined}
      data-tip-pos={tipPos}
    >
      {children}
    </button>
  );
}
