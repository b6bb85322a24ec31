import { useState } from 'react';
import { KeyRound, LogOut } from 'lucide-react';
import { useStore } from 'zustand';

import { httpsSkin } from '../../account/httpsSkin';
import { Button, Field, PlayerHead, TextField } from '../../controls';
import { AccountsStore, api, DialogStore, errorMessage, SettingsStore, toast, type Account, type Settings } from '../../store';
import { SectionTitle, SubHeading, write } from './parts';
import { isGuid } from './settingsModel';

const signIn = () => DialogStore.getState().set({ signIn: true });
const BUILT_IN = "Using Quarn's built-in sign-in";

function AccountRow({ account, active }: { account: Account; active: boolean }) {
  const use = async () => {
    try {
      await api.setActiveAccount(account.uuid);
      write({ activeAccount: account.uuid });
    } catch (e) {
      toast.error("Couldn't switch accounts", errorMessage(e));
    }
  };
  const signOut = async () => {
    try {
      await api.removeAccount(account.uuid);
    } catch (e) {
      toast.error("Couldn't sign out", errorMessage(e));
    }
    await AccountsStore.getState().refresh().catch(() => {});
    await SettingsStore.getState().load().catch(() => {});
  };
  return (
    <Field
      label={
        <span className="row" style={{ gap: 10 }}>
          <PlayerHead src={httpsSkin(account.skinUrl)} size={26} radius={6} />
          <span>{account.name}</span>
          {active && <span className="chip chip--accent">Active</span>}
        </span>
      }
    >
      {!active && (
        <Button size="sm" onClick={() => void use()}>
          Use
        </Button>
      )}
      <Button size="sm" variant="ghost" icon={<LogOut />} onClick={() => void signOut()}>
        Sign out
      </Button>
    </Field>
  );
}

function CustomAppRow({ stored }: { stored: string | null }) {
  const [text, setText] = useState(stored ?? '');
  const save = () => {
    const id = text.trim();
    if (id !== '' && !isGuid(id)) {
      toast.error("That doesn't look like an app ID", "It's a GUID like 1a2b3c4d-…, from the app's Overview page in Azure.");
      return;
    }
    write({ msaClientId: id === '' ? null : id });
    setText(id);
    if (id === '') toast.success(BUILT_IN);
    else toast.success('Custom app saved');
  };
  const useBuiltIn = () => {
    setText('');
    write({ msaClientId: null });
    toast.success(BUILT_IN);
  };
  return (
    <Field
      label="Custom Microsoft app"
      description="Quarn signs in with its own Microsoft app, so this stays empty. Only developers with their own Mojang-approved Azure app need it."
      stack
    >
      <div className="row" style={{ gap: 8 }}>
        <TextField
          className="grow"
          icon={<KeyRound />}
          placeholder="Built-in (recommended)"
          aria-label="Custom Microsoft app"
          value={text}
          style={text !== '' ? { fontFamily: 'var(--font-mono)' } : undefined}
          onChange={setText}
        />
        <Button disabled={text.trim() === (stored ?? '')} onClick={save}>
          Save
        </Button>
        {stored && (
          <Button variant="ghost" onClick={useBuiltIn}>
            Use built-in
          </Button>
        )}
      </div>
    </Field>
  );
}

export function AccountsSection({ settings }: { settings: Settings }) {
  const accounts = useStore(AccountsStore, (s) => s.accounts);
  return (
    <>
      <SectionTitle>Accounts</SectionTitle>
      {accounts.length === 0 ? (
        <Field label="No accounts" description="Sign in with the Microsoft account that owns Minecraft: Java Edition.">
          <Button variant="primary" onClick={signIn}>
            Sign in
          </Button>
        </Field>
      ) : (
        <>
          {accounts.map((a) => (
            <AccountRow key={a.uuid} account={a} active={a.uuid === settings.activeAccount} />
          ))}
          <div style={{ marginTop: 10 }}>
            <Button onClick={signIn}>Add another account</Button>
          </div>
        </>
      )}
      <SubHeading>Security</SubHeading>
      <p className="t-muted" style={{ fontSize: 'var(--fs-compact)', lineHeight: 1.6 }}>
        Sign-in happens on Microsoft's website — Quarn never sees your password. Sign-in tokens are encrypted on disk with a
        key kept in your operating system's credential store (the desktop's Secret Service keyring).
      </p>
      <SubHeading>Advanced</SubHeading>
      <CustomAppRow key={settings.msaClientId ?? ''} stored={settings.msaClientId} />
    </>
  );
}
