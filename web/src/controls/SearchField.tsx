import type { CSSProperties, KeyboardEventHandler } from 'react';
import { Search, X } from 'lucide-react';

import { IconButton } from './IconButton';
import { TextField } from './TextField';

export interface SearchFieldProps {
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  size?: 'md' | 'lg';
  autoFocus?: boolean;
  style?: CSSProperties;
  className?: string;
  onKeyDown?: KeyboardEventHandler<HTMLInputElement>;
}

export function SearchField({ value, onChange, placeholder = 'Search', size, autoFocus, style, className, onKeyDown }: SearchFieldProps) {
  return (
    <TextField
      value={value}
      onChange={onChange}
      icon={<Search aria-hidden="true" />}
      size={size}
      placeholder={placeholder}
      autoFocus={autoFocus}
      style={style}
      className={className}
      onKeyDown={onKeyDown}
      trailing={
        value !== '' && (
          <IconButton label="Clear search" size="sm" onClick={() => onChange('')}>
            <X />
          </IconButton>
        )
      }
    />
  );
}
