import { assetProtocolUrl } from '../shell';

const BYTE_UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

export function formatBytes(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return '0 B';
  let i = 0;
  while (i < BYTE_UNITS.length - 1 && bytes >= 1024 ** (i + 1)) i++;
  const value = bytes / 1024 ** i;
  return `${value >= 100 || i === 0 ? value.toFixed(0) : value.toFixed(1)} ${BYTE_UNITS[i]}`;
}

export function formatMemory(megabytes: number): string {
  if (megabytes >= 1024) {
    const gb = megabytes / 1024;
    return `${megabytes % 1024 === 0 ? gb.toFixed(0) : gb.toFixed(1)} GB`;
  }
  return `${megabytes} MB`;
}

export function formatCount(count: number): string {
  const scaled = (unit: number, suffix: string) => {
    const v = count / unit;
    return `${v < 10 ? v.toFixed(1) : v.toFixed(0)}${suffix}`;
  };
  if (count >= 1_000_000) return scaled(1_000_000, 'M');
  if (count >= 1000) return scaled(1000, 'k');
  return String(count);
}

export function formatDuration(seconds: number): string {
  const s = Number.isFinite(seconds) ? seconds : 0;
  if (s < 60) return `${Math.max(0, Math.round(s))}s`;
  if (s < 3600) return `${Math.floor(s / 60)} min`;
  const hours = Math.floor(s / 3600);
  const minutes = Math.floor((s % 3600) / 60);
  return minutes === 0 ? `${hours} h` : `${hours} h ${minutes} min`;
}

export function formatEta(seconds: number | null | undefined): string | undefined {
  if (seconds == null || !Number.isFinite(seconds)) return undefined;
  if (seconds < 1) return 'almost done';
  if (seconds < 60) return `${Math.ceil(seconds)}s left`;
  return `${Math.ceil(seconds / 60)} min left`;
}

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

// A moment as the lists word it, and whether that is a phrase ("5 minutes
// ago") rather than a date.
function describeTime(ms: number | null | undefined, short: boolean): { text: string; phrase: boolean } {
  if (!ms) return { text: 'Never', phrase: true };
  const diff = ms - Date.now();
  const abs = Math.abs(diff);
  if (abs < 45_000) return { text: 'Just now', phrase: true };
  const rtf = new Intl.RelativeTimeFormat(undefined, { numeric: 'auto', style: short ? 'short' : 'long' });
  if (abs < HOUR) return { text: rtf.format(Math.round(diff / MINUTE), 'minute'), phrase: true };
  if (abs < DAY) return { text: rtf.format(Math.round(diff / HOUR), 'hour'), phrase: true };
  if (abs < 30 * DAY) return { text: rtf.format(Math.round(diff / DAY), 'day'), phrase: true };
  const date = new Date(ms).toLocaleDateString(undefined, { month: 'short', day: 'numeric', year: 'numeric' });
  return { text: date, phrase: false };
}

export function formatRelativeTime(ms: number | null | undefined, short = false): string {
  return describeTime(ms, short).text;
}

// The same inside a sentence ("Updated …", "Played …", "added …"): a
// phrase starts in lower case ("yesterday", "just now"); a date keeps its
// month's capital.
export function formatRelativeTimeInText(ms: number | null | undefined, short = false): string {
  const { text, phrase } = describeTime(ms, short);
  return phrase ? text.charAt(0).toLocaleLowerCase() + text.slice(1) : text;
}

export const LoaderLabels: Record<string, string> = {
  vanilla: 'Vanilla',
  fabric: 'Fabric',
  quilt: 'Quilt',
  forge: 'Forge',
  neoforge: 'NeoForge',
};

// Links and inline pictures pass through; anything else is a local file the
// shell serves from the program's own folders.
export function assetUrl(path: string | null | undefined): string | undefined {
  if (!path) return undefined;
  if (path.startsWith('http') || path.startsWith('data:')) return path;
  return assetProtocolUrl(path);
}

// A picture address from an outside record (a Modrinth project, version or
// plan, the game vendor's news): https only, so a record can't put another
// scheme (javascript:, http:, file:) into an <img>. Anything else gives
// undefined, and the caller shows no picture.
export function outsideImageUrl(url: string | null | undefined): string | undefined {
  if (!url) return undefined;
  try {
    return new URL(url).protocol === 'https:' ? url : undefined;
  } catch {
    return undefined;
  }
}
