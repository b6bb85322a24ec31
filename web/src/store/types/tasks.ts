// Background work as the task registry reports it.

export type TaskKind = 'install' | 'modpack' | 'content' | 'java' | 'export' | 'copy' | 'backup' | 'launch';
export type TaskState = 'running' | 'done' | 'failed' | 'cancelled';

export interface TaskInfo {
  id: string;
  kind: TaskKind | string;
  title: string;
  stage: string;
  instanceId: string | null;
  progress: number | null;
  filesDone: number;
  filesTotal: number;
  bytesDone: number;
  bytesTotal: number;
  bytesPerSec: number;
  etaSecs: number | null;
  state: TaskState;
  error: string | null;
  startedAt: number;
}
