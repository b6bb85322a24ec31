import { useStore } from 'zustand';

import { useReply } from '../../controls';
import { AccountsStore, cosmeticsStatusReplies, currentAccount, SettingsStore } from '../../store';
import type { CosmeticsStatus } from '../../store';

// The status of Quarn's cosmetics service: null while loading, "error" when
// it couldn't be reached.
export type QuarnStatus = CosmeticsStatus | 'error' | null;

// Shown at once from the last minute's answer for this account, else asked.
export function useQuarnStatus(): QuarnStatus {
  const settings = useStore(SettingsStore, (s) => s.settings);
  const accounts = useStore(AccountsStore, (s) => s.accounts);
  const key = currentAccount(accounts, settings)?.uuid ?? '';
  const status = useReply(() => cosmeticsStatusReplies.get(key), [key]);
  if (status.failed) return 'error';
  return status.value ?? cosmeticsStatusReplies.fresh(key) ?? null;
}
