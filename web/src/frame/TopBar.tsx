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

// Every column is a drag region of the frameless window; the controls in
// them keep their clicks.
export function TopBar() {
  const region = { onMouseDown: startDragging, onDoubleClick: toggleMaximize };
  return (
    <header className="topbar">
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
