// Java runtimes, managed or found on the system.

export type {
  JavaInstall,
} from './generated';
