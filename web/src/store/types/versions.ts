// Game versions, mod loaders, and the games they launch.

export type {
  GameVersion,
  LoaderVersion,
  LaunchOptions,
  RunningInstance,
  GameLogLine,
  GameLogBatch,
  GameStarted,
  GameExited,
} from './generated';

// The loaders the page offers by name.
export type LoaderKey = 'vanilla' | 'fabric' | 'quilt' | 'forge' | 'neoforge';
