// The JSON records the native side sends and takes, with its own key names.
// Times are milliseconds since the Unix epoch unless a name says otherwise.

export * from './settings';
export * from './tasks';
export * from './versions';
export * from './instances';
export * from './java';
export * from './memories';
export * from './accounts';
export * from './skins';
export * from './cosmetics';
export * from './modrinth';
export * from './content';
export * from './modpacks';
export * from './servers';
export * from './system';
export * from './patchNotes';
export type { Commands, Events } from './generated';
