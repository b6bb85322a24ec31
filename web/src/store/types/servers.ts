// The server list and a server's answer to a ping.

export type {
  ServerEntry,
  ServerStatus,
} from './generated';
