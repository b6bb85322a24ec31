import type { FileDrop, ProgressPayload, WindowShape } from '../../shell';

import type { Events } from './generated';

// The shell sits below the store and types the window's own events and the
// updater's progress itself; these aliases hold its types to the native
// side's payloads, so the page's type check fails when either changes.
type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;
type Holds<T extends true> = T;

export type ShellEventsMatch = [
  Holds<Same<WindowShape, Events['window://resized']>>,
  Holds<Same<FileDrop, Events['window://file-drop']>>,
  Holds<Same<ProgressPayload, Events['updater://progress']>>,
];
