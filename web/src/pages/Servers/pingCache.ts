import { api, cachedRequest, errorMessage } from '../../store';
import type { ServerStatus } from '../../store';

export interface PingEntry {
  status: ServerStatus | null;
  error: string | null;
  at: number;
}

export const PingFreshMs = 60_000;
export const PingRetryMs = 1_200;

const wait = (ms: number) => new Promise((r) => setTimeout(r, ms));

// A server that doesn't answer is asked once more before it counts as down.
async function pingTwice(address: string): Promise<PingEntry> {
  for (let attempt = 1; ; attempt++) {
    try {
      const status = await api.pingServer(address);
      return { status, error: null, at: Date.now() };
    } catch (e) {
      if (attempt >= 2) return { status: null, error: errorMessage(e), at: Date.now() };
      await wait(PingRetryMs);
    }
  }
}

// One cache for the whole app: it outlives the page, so coming back within
// a minute shows the last answers without pinging again.
const pings = cachedRequest(pingTwice, { freshMs: PingFreshMs });

// The answers by address, for the page to follow.
export const ServerPingCache = pings.replies;

export function forgetPings(addresses: readonly string[]) {
  pings.forget(addresses);
}

// Pings, all at once, every address without a fresh answer or a ping on its
// way (every one not on its way when `force`d, after dropping their answers).
export function pingServers(addresses: readonly string[], force = false): void {
  if (force) forgetPings(addresses);
  for (const address of new Set(addresses)) void pings.get(address);
}
