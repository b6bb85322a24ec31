import { api, errorMessage } from '../../store';
import type { FoundSkin } from '../../store';

// Well-known players whose current skins the Popular tab shows, in order;
// the Find tab offers the first few as quick picks.
export const POPULAR_NAMES = [
  'Notch', 'jeb_', 'Dinnerbone', 'Grumm', 'Technoblade', 'Dream', 'GeorgeNotFound', 'Sapnap',
  'TommyInnit', 'Tubbo', 'Ph1LzA', 'Quackity', 'CaptainSparklez', 'DanTDM', 'Skeppy', 'BadBoyHalo',
  'Purpled', 'Illumina', 'Fruitberries', 'Grian', 'MumboJumbo', 'Etho', 'iskall85', 'xisumavoid',
] as const;

export const QUICK_PICKS = ['Notch', 'jeb_', 'Dinnerbone', 'Technoblade', 'Dream', 'Grian'] as const;

// For the whole run: a player's skin, or null when the player has none to
// show (unknown, or wearing a default skin), so they're never asked again.
// A player missing here failed otherwise and is asked on the next visit.
export const popularSkinCache = new Map<string, FoundSkin | null>();

const WORKERS = 3;

export function hasNoUsableSkin(error: string): boolean {
  return error.startsWith('No Minecraft player') || error.includes('default skins');
}

// The popular players with a skin, in list order.
export function shownPopular(names: readonly string[], cache: Map<string, FoundSkin | null>) {
  const shown: { name: string; skin: FoundSkin }[] = [];
  for (const name of names) {
    const skin = cache.get(name);
    if (skin) shown.push({ name, skin });
  }
  return shown;
}

// Fetches every name without a cache entry with three workers, each taking
// the next name in order; `stopped` ends each worker after its request.
export async function fillPopularCache(
  names: readonly string[],
  cache: Map<string, FoundSkin | null>,
  onProgress: () => void,
  stopped: () => boolean,
  find: (name: string) => Promise<FoundSkin> = api.findPlayerSkin,
): Promise<void> {
  const todo = names.filter((n) => !cache.has(n));
  let next = 0;
  const worker = async () => {
    while (!stopped() && next < todo.length) {
      const name = todo[next++];
      try {
        cache.set(name, await find(name));
      } catch (e) {
        if (hasNoUsableSkin(errorMessage(e))) cache.set(name, null);
      }
      if (!stopped()) onProgress();
    }
  };
  await Promise.all(Array.from({ length: WORKERS }, worker));
}
