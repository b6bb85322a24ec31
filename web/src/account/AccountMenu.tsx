import { useId, useRef, useState } from 'react';
import { Check, LogIn, LogOut, Plus } from 'lucide-react';
import { useStore } from 'zustand';

import { PlayerHead, Popover } from '../controls';
import { AccountsStore, DialogStore, SettingsStore, api, errorMessage, toast, useCurrentAccount, type Account } from '../store';
import { httpsSkin } from './httpsSkin';

async function switchTo(account: Account): Promise<boolean> {
  try {
    await api.setActiveAccount(account.uuid);
  } catch {
    return false;
  }
  SettingsStore.getState().update({ activeAccount: account.uuid });
  return true;
}

async function signOut(account: Account): Promise<void> {
  try {
    await api.removeAccount(account.uuid);
    await AccountsStore.getState().refresh();
    toast.info(`Signed out ${account.name}`);
  } catch (e) {
    toast.error("Couldn't sign out", errorMessage(e));
  }
}

export function AccountMenu() {
  const anchor = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  const accounts = useStore(AccountsStore, (s) => s.accounts);
  const current = useCurrentAccount();
  const close = () => setOpen(false);
  const signIn = () => {
    close();
    DialogStore.getState().set({ signIn: true });
  };
  const label = current ? current.name : 'Sign in';
  const switchLabel = useId();

  return (
    <>
      <button
        ref={anchor}
        type="button"
        className={'account-orb' + (open ? ' account-orb--open' : '')}
        aria-label={current ? `Account: ${current.name}` : 'Sign in'}
        aria-haspopup="menu"
        aria-expanded={open}
        data-tip={label}
        data-tip-pos="bottom"
        onClick={() => setOpen((o) => !o)}
      >
        <PlayerHead src={httpsSkin(current?.skinUrl) ?? undefined} size={28} radius={9} />
        <span className={'account-orb-dot' + (current ? ' account-orb-dot--on' : '')} />
      </button>
      <Popover anchor={anchor} open={open} onClose={close} align="end" width={270} menu>
        <div className="account-card">
          <PlayerHead src={httpsSkin(current?.skinUrl) ?? undefined} size={40} radius={10} />
          <div className="col" style={{ gap: 2, minWidth: 0 }}>
            <div className="truncate" style={{ fontWeight: 650 }}>
              {current ? current.name : 'Not signed in'}
            </div>
            <div className="t-faint" style={{ fontSize: 'var(--fs-sm)' }}>
              {current ? 'Microsoft account' : 'Sign in to play online'}
            </div>
          </div>
        </div>
        <div role="menu" aria-label="Account">
          {accounts.length > 1 && (
            <div role="group" aria-labelledby={switchLabel}>
              <div id={switchLabel} className="menu-label t-label">
                Switch account
              </div>
              {accounts.map((a) => {
                const selected = a.uuid === current?.uuid;
                return (
                  <button
                    key={a.uuid}
                    type="button"
                    role="menuitemradio"
                    className="menu-item"
                    aria-checked={selected}
                    onClick={() => switchTo(a).then((ok) => ok && close())}
                  >
                    <PlayerHead src={httpsSkin(a.skinUrl) ?? undefined} size={22} radius={5} />
                    <span className="truncate">{a.name}</span>
                    {selected && <Check className="menu-check" />}
                  </button>
                );
              })}
            </div>
          )}
          <div className="menu-sep" role="separator" />
          <button type="button" role="menuitem" className="menu-item" onClick={signIn}>
            {accounts.length > 0 ? <Plus /> : <LogIn />}
            <span>{accounts.length > 0 ? 'Add another account' : 'Sign in with Microsoft'}</span>
          </button>
          {current && (
            <button
              type="button"
              role="menuitem"
              className="menu-item menu-item--danger"
              onClick={() => {
                close();
                void signOut(current);
              }}
            >
              <LogOut />
              <span>Sign out</span>
            </button>
          )}
        </div>
      </Popover>
    </>
  );
}
