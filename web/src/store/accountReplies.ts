import { api } from './api';
import { cachedRequest } from './cachedRequest';

// Replies that belong to the signed-in account, kept a short while for the
// screens that show them, by account. Anything that changes them (a cape, a
// name, a skin, another sign-in) forgets them all.
export const profileReplies = cachedRequest((_uuid: string) => api.getProfile(), { freshMs: 120_000, oneKey: true });
export const cosmeticsStatusReplies = cachedRequest((_uuid: string) => api.cosmeticsStatus(), {
  freshMs: 60_000,
  oneKey: true,
});

export function forgetAccountReplies(): void {
  profileReplies.forget();
  cosmeticsStatusReplies.forget();
}
