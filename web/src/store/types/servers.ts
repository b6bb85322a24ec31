// The server list and a server's answer to a ping.

export interface ServerEntry {
  id: string;
  name: string;
  address: string;
  category: string | null;
  description: string | null;
  featured: boolean;
  hidden: boolean;
}

export interface ServerStatus {
  latencyMs: number;
  version: string;
  protocol: number;
  playersOnline: number;
  playersMax: number;
  motd: unknown;
  favicon: string | null;
}
