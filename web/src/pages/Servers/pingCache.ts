import { createStore } from 'zustand/vanilla';

import { api, errorMessage } from '../../store';
import type { ServerStatus } from '../../store';

export interface PingEntry {
  status: ServerStatus | null;
  error: string | null;
  at: number;
}

export const PingFreshMs = 60_000;
export const PingRetryMs = 1_200;

interface PingCacheState {
  entries: Record<string, PingEntry>;
}

// One cache for the whole app: it outlives the page, so coming back within
// a minute shows the last answers without pinging again.
export const ServerPingCache = createStore<PingCacheState>()(() => ({ entries: {} }));

const inFlight = new Set<string>();
const wait = (ms: number) => new Promise((r) => setTimeout(r, ms));

function store(address: string, entry: PingEntry) {
  ServerPingCache.setState((s) => ({ entries: { ...s.entries, [address]: entry } }));
}

export function forgetPings(addresses: readonly string[]) {
  ServerPingCache.setState((s) => {
    const entries = { ...s.entries };
    for (const a of addresses) delete entries[a];
    return { entries };
  });
}

async function pingTwice(address: string) {
  inFlight.add(address);
  try {
    for (let attempt = 1; ; attempt++) {
      try {
        const status = await api.pingServer(address);
        store(address, { status, error: null, at: Date.now() });
        return;
      } catch (e) {
        if (attempt >= 2) {
          store(address, { status: null, error: errorMessage(e), at: Date.now() });
          return;
        }
        await wait(PingRetryMs);
      }
    }
  } finally {
    inFlight.delete(address);
  }
}

// Pings, all at once, every address without a fresh answer (every one when
// `force`d, after dropping their answers).
export function pingServers(addresses: readonly string[], force = false, now = Date.now()): void {
  if (force) forgetPings(addresses);
  const entries = ServerPingCache.getState().entries;
  for (const address of new Set(addresses)) {
    const entry = entries[address];
    if (inFlight.has(address) || (entry && now - entry.at < PingFreshMs)) continue;
    void pingTwice(address);
  }
}
