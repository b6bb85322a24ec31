import { useEffect, useState } from 'react';
import { useStore } from 'zustand';
import { AccountsStore, api, currentAccount, memoGet, memoPut, SettingsStore } from '../../store';
import type { CosmeticsStatus } from '../../store';

// The status of Quarn's cosmetics service: null while loading, "error" when
// it couldn't be reached.
export type QuarnStatus = CosmeticsStatus | 'error' | null;

const MemoName = 'quarn-status';
const MaxAgeMs = 60_000;

export function useQuarnStatus(): QuarnStatus {
  const settings = useStore(SettingsStore, (s) => s.settings);
  const accounts = useStore(AccountsStore, (s) => s.accounts);
  const key = currentAccount(accounts, settings)?.uuid ?? '';
  const [status, setStatus] = useState<{ key: string; value: QuarnStatus }>(() => ({
    key,
    value: memoGet(MemoName, key, MaxAgeMs) ?? null,
  }));

  useEffect(() => {
    const cached = memoGet(MemoName, key, MaxAgeMs) as CosmeticsStatus | undefined;
    if (cached) {
      setStatus({ key, value: cached });
      return;
    }
    // A reply that comes after the account changed again belongs to nobody.
    let live = true;
    setStatus({ key, value: null });
    api.cosmeticsStatus().then(
      (value: CosmeticsStatus) => {
        memoPut(MemoName, key, value);
        if (live) setStatus({ key, value });
      },
      () => live && setStatus({ key, value: 'error' }),
    );
    return () => {
      live = false;
    };
  }, [key]);

  return status.key === key ? status.value : null;
}
