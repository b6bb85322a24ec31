import { useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { Settings } from 'lucide-react';
import { useStore } from 'zustand';

import { AccountMenu } from '../account/AccountMenu';
import { ActivityButton } from '../activity/ActivityButton';
import { BrandMark } from '../controls';
import { NavigationStore } from '../store';
import { startDragging, toggleMaximize } from './drag';
import { TopNav } from './TopNav';
import { UpdatePill } from './UpdatePill';
import { WindowControls } from './WindowControls';

function SettingsButton() {
  const active = useStore(NavigationStore, (s) => s.page === 'settings');
  const navigate = useStore(NavigationStore, (s) => s.navigate);
  return (
    <button
      type="button"
      className={'orb-btn' + (active ? ' orb-btn--active' : '')}
      aria-label="Settings"
      data-tip="Settings"
      data-tip-pos="bottom"
      onClick={() => navigate('settings')}
    >
      <Settings />
    </button>
  );
}

// The width a row of items takes, from the first one's left edge to the
// last one's right edge (layout boxes: an item's entrance scale is left out).
function rowWidth(row: HTMLElement): number {
  const items = [...row.children] as HTMLElement[];
  if (items.length === 0) return 0;
  const last = items[items.length - 1];
  return last.offsetLeft + last.offsetWidth - items[0].offsetLeft;
}

// The navigation's labels give way once the bar runs out of room, whatever
// else it holds (the update pill, the tasks, the account); narrow windows
// drop them by the sheet's own rule as well. The full navigation's width is
// the one it had when last shown with its labels.
function useCompactNav(bar: RefObject<HTMLElement | null>): boolean {
  const [compact, setCompact] = useState(false);
  const state = useRef({ compact: false, fullNav: 0 });
  useLayoutEffect(() => {
    const el = bar.current;
    const brand = el?.querySelector<HTMLElement>('.topbar-brand');
    const nav = el?.querySelector<HTMLElement>('.topnav');
    const end = el?.querySelector<HTMLElement>('.topbar-side--end');
    if (!el || !brand || !nav || !end) return;
    const measure = () => {
      const s = state.current;
      if (!s.compact) s.fullNav = nav.offsetWidth;
      const style = getComputedStyle(el);
      const frame = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight) + 2 * (parseFloat(style.columnGap) || 0);
      const next = frame + brand.offsetWidth + s.fullNav + rowWidth(end) > el.clientWidth;
      if (next === s.compact) return;
      s.compact = next;
      setCompact(next);
    };
    const sizes = new ResizeObserver(measure);
    const watch = () => {
      sizes.disconnect();
      for (const item of [el, brand, nav, ...end.children]) sizes.observe(item);
    };
    const items = new MutationObserver(() => {
      watch();
      measure();
    });
    items.observe(end, { childList: true });
    watch();
    measure();
    return () => {
      sizes.disconnect();
      items.disconnect();
    };
  }, [bar]);
  return compact;
}

// Every column is a drag region of the frameless window; the controls in
// them keep their clicks.
export function TopBar() {
  const region = { onMouseDown: startDragging, onDoubleClick: toggleMaximize };
  const bar = useRef<HTMLElement>(null);
  const compact = useCompactNav(bar);
  return (
    <header ref={bar} className={'topbar' + (compact ? ' topbar--compact' : '')}>
      <div className="topbar-side" {...region}>
        <div className="topbar-brand">
          <BrandMark size={20} />
          <span>Quarn</span>
        </div>
      </div>
      <div className="topbar-center" {...region}>
        <TopNav />
      </div>
      <div className="topbar-side topbar-side--end" {...region}>
        <UpdatePill />
        <ActivityButton />
        <SettingsButton />
        <AccountMenu />
        <div className="topbar-divider" />
        <WindowControls />
      </div>
    </header>
  );
}
