// The machine and the space the launcher uses on it.

export type {
  SystemInfo,
  StorageInfo,
} from './generated';
