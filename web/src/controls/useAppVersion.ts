import { appVersion } from '../shell';
import { useReply } from './useReply';

// The running version, asked of the shell once per mount; null until known,
// and for good when the shell can't say.
export function useAppVersion(): string | null {
  return useReply(() => appVersion(), []).value ?? null;
}
