// Game versions, mod loaders, and the games they launch.

export type LoaderKey = 'vanilla' | 'fabric' | 'quilt' | 'forge' | 'neoforge';

export interface GameVersion {
  id: string;
  kind: string;
  releaseTime: string;
}

export interface LoaderVersion {
  version: string;
  stable: boolean;
  recommended: boolean;
}

export interface LaunchOptions {
  world?: string;
  server?: string;
}

export interface RunningInstance {
  instanceId: string;
  pid: number;
  startedAt: number;
}

export interface GameLogLine {
  level: string;
  thread: string;
  text: string;
  time: string;
}

export interface GameLogBatch {
  instanceId: string;
  lines: GameLogLine[];
}

export interface GameStarted {
  instanceId: string;
  pid: number;
}

export interface GameExited {
  instanceId: string;
  code: number | null;
  crashed: boolean;
  killed: boolean;
  crashReport: string | null;
  tail: string[];
  playedSecs: number;
}
