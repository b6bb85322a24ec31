import { useStore } from 'zustand';

import { SettingsStore } from './settingsStore';
import { AccountsStore, currentAccount, currentInstance, InstancesStore } from './stores';

export { useStore };

export function useSettings() {
  return useStore(SettingsStore, (s) => s.settings);
}

export function useCurrentInstance() {
  const instances = useStore(InstancesStore, (s) => s.instances);
  const settings = useSettings();
  return currentInstance(instances, settings);
}

export function useCurrentAccount() {
  const accounts = useStore(AccountsStore, (s) => s.accounts);
  const settings = useSettings();
  return currentAccount(accounts, settings);
}
