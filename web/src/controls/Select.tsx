import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { Check, ChevronDown } from 'lucide-react';

import { classNames } from './classNames';
import { renderIcon, type IconLike } from './icon';
import { Popover } from './Popover';
import { SearchField } from './SearchField';
import { filterByLabel, initialHighlight, selectKey } from './selectModel';

export interface SelectOption<T> {
  value: T;
  label: string;
  description?: ReactNode;
  icon?: IconLike;
  badge?: ReactNode;
  disabled?: boolean;
}

export interface SelectProps<T> {
  value: T | null | undefined;
  options: SelectOption<T>[];
  onChange: (value: T) => void;
  placeholder?: ReactNode;
  searchable?: boolean;
  size?: 'sm' | 'md';
  width?: number | string;
  disabled?: boolean;
  label?: string;
  renderValue?: (option: SelectOption<T>) => ReactNode;
  className?: string;
}

export function Select<T>({
  value,
  options,
  onChange,
  placeholder = 'Select…',
  searchable = false,
  size = 'md',
  width,
  disabled,
  label,
  renderValue,
  className,
}: SelectProps<T>) {
  const trigger = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  const [filter, setFilter] = useState('');
  const [highlight, setHighlight] = useState(0);

  const chosen = options.find((o) => o.value === value);
  const shown = searchable ? filterByLabel(options, filter) : options;

  const openList = () => {
    setFilter('');
    setHighlight(initialHighlight(options, value));
    setOpen(true);
  };

  const pick = (option: SelectOption<T> | undefined) => {
    if (!option || option.disabled) return;
    onChange(option.value);
    setOpen(false);
    trigger.current?.focus();
  };

  const onKeyDown = (e: KeyboardEvent) => {
    // Tab moves on, and the list does not stay open behind.
    if (open && e.key === 'Tab') {
      setOpen(false);
      return;
    }
    const action = selectKey(open, e.key, highlight, shown.length);
    if (!action) return;
    e.preventDefault();
    if (action.type === 'open') openList();
    else if (action.type === 'move') setHighlight(action.to);
    else pick(shown[action.index]);
  };

  useEffect(() => {
    if (!open) return;
    const el = list.current?.querySelector<HTMLElement>(`[data-index="${highlight}"]`);
    el?.scrollIntoView?.({ block: 'nearest' });
  }, [open, highlight, filter]);

  return (
    <>
      <button
        ref={trigger}
        type="button"
        className={classNames('select-trigger', size === 'sm' && 'select-trigger--sm', className)}
        aria-haspopup="listbox"
        aria-expanded={open}
        disabled={disabled}
        style={width != null ? { width } : undefined}
        onClick={() => (open ? setOpen(false) : openList())}
        onKeyDown={onKeyDown}
      >
        {/* Named by its label and then what it shows, so that the name holds
            the visible text. */}
        {label && <span className="sr-only">{label}</span>}
        {chosen ? (
          renderValue ? (
            renderValue(chosen)
          ) : (
            <>
              {renderIcon(chosen.icon)}
              <span className="select-value truncate">{chosen.label}</span>
            </>
          )
        ) : (
          <span className="select-value truncate t-faint">{placeholder}</span>
        )}
        <ChevronDown className="select-chevron" aria-hidden="true" />
      </button>
      <Popover anchor={trigger} open={open} onClose={() => setOpen(false)} width={Math.max(200, trigger.current?.offsetWidth ?? 0)}>
        {searchable && (
          <div className="select-filter">
            <SearchField
              value={filter}
              onChange={(text) => {
                setFilter(text);
                setHighlight(0);
              }}
              placeholder="Filter"
              size="md"
              autoFocus
              onKeyDown={onKeyDown}
            />
          </div>
        )}
        <div ref={list} role="listbox" className="select-list">
          {shown.length === 0 && <div className="menu-label t-faint">No matches</div>}
          {shown.map((o, i) => {
            const selected = chosen === o;
            return (
              <button
                key={i}
                type="button"
                role="option"
                className="menu-item"
                data-index={i}
                data-active={i === highlight ? 'true' : undefined}
                aria-selected={selected}
                disabled={o.disabled}
                onMouseEnter={() => setHighlight(i)}
                onClick={() => pick(o)}
              >
                {renderIcon(o.icon)}
                <span className="menu-item-text grow">
                  <span className="truncate">{o.label}</span>
                  {o.description != null && <span className="menu-item-desc truncate">{o.description}</span>}
                </span>
                {o.badge}
                {selected && <Check className="menu-check" aria-hidden="true" />}
              </button>
            );
          })}
        </div>
      </Popover>
    </>
  );
}
