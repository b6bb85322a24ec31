// Instances, their worlds and logs, and those found in other launchers.

export type {
  WindowSettings,
  ModpackRef,
  Instance,
  InstanceView,
  CreateInstance,
  WorldEntry,
  InstanceCover,
  LogEntry,
  ExternalInstance,
} from './generated';
