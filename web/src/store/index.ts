export * from './types';
export { api, type Api } from './api';
export { parseError, errorMessage, type ParsedError } from './errors';
export * from './format';
export * from './appearance';
export {
  SettingsStore,
  createSettingsStore,
  flushSettingsSave,
  getPendingEdits,
  type SettingsState,
} from './settingsStore';
export { ToastStore, toast, type Toast, type ToastKind, type ToastAction, type NewToast } from './toastStore';
export * from './stores';
export * from './navigation';
export { cachedRequest, type CachedRequest, type CacheRules } from './cachedRequest';
export { cosmeticsStatusReplies, forgetAccountReplies, profileReplies } from './accountReplies';
export {
  startEventBridge,
  refreshRunning,
  EventBridgeStore,
  taskDoneText,
  setIdleWatcher,
  type IdleWatcher,
} from './events';
export * from './updater';
export * from './hooks';
export { afterNextPaint, softwareRendering, startEffects, whenIdle } from './firstPaint';
