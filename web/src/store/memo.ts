// A small time-limited cache for values several screens fetch, such as the
// player profile; one entry per name.
interface MemoEntry {
  key: string;
  at: number;
  value: unknown;
}

const memo = new Map<string, MemoEntry>();

export function memoGet<T = unknown>(name: string, key: string, maxAgeMs: number): T | undefined {
  const entry = memo.get(name);
  if (!entry || entry.key !== key || Date.now() - entry.at >= maxAgeMs) return undefined;
  return entry.value as T;
}

export function memoPut(name: string, key: string, value: unknown): void {
  memo.set(name, { key, at: Date.now(), value });
}

export function memoClear(): void {
  memo.clear();
}
