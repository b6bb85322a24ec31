import type { ComponentPropsWithRef, CSSProperties, ReactNode } from 'react';

import { classNames } from './classNames';
import { renderIcon, type IconLike } from './icon';

export interface TextFieldProps extends Omit<ComponentPropsWithRef<'input'>, 'onChange' | 'size' | 'value'> {
  value: string;
  onChange: (text: string) => void;
  icon?: IconLike;
  size?: 'md' | 'lg';
  trailing?: ReactNode;
  className?: string;
  style?: CSSProperties;
}

export function TextField({ value, onChange, icon, size = 'md', trailing, className, style, ...rest }: TextFieldProps) {
  return (
    <label className={classNames('field-input', size === 'lg' && 'field-input--lg', className)} style={style}>
      {renderIcon(icon)}
      <input spellCheck={false} {...rest} value={value} onChange={(e) => onChange(e.currentTarget.value)} />
      {trailing}
    </label>
  );
}
