// Background work as the task registry reports it.

export type {
  TaskInfo,
  TaskState,
} from './generated';

// The kinds the page knows by name; the native side may add others.
export type TaskKind = 'install' | 'modpack' | 'content' | 'java' | 'export' | 'copy' | 'backup' | 'launch';
