// The player's settings record, one per data folder.

export type {
  BackgroundSettings,
  NotificationSettings,
  Settings,
} from './generated';
