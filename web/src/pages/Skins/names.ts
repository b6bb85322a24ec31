// Player names: what is wrong with a wanted one, and free-looking variants
// of it to check with Mojang.

const NAME_CHARS = /^[A-Za-z0-9_]*$/;
const VALID = /^[A-Za-z0-9_]{3,16}$/;

export const isValidName = (name: string) => VALID.test(name);

export function nameProblem(text: string): string | null {
  if (text === '') return null;
  if (!NAME_CHARS.test(text)) return 'Only letters, numbers and underscores.';
  if (text.length < 3) return 'Names need at least 3 characters.';
  if (text.length > 16) return 'Names can be at most 16 characters.';
  return null;
}

const LEET: Record<string, string> = { o: '0', i: '1', l: '1', e: '3', a: '4', s: '5', t: '7' };
const VOWELS = /[aeiou]/i;

export function nameIdeas(text: string): string[] {
  const base = text.replace(/[^A-Za-z0-9_]/g, '').slice(0, 16);
  if (base === '') return [];
  const n = base.length;
  const f = base[0];
  const l = base[n - 1];
  const candidates: string[] = [
    base + '_', '_' + base, base + l, f + base, base + 'x', 'x' + base, base + 'z', base + 'o', base + '1', base + '2',
  ];
  for (let i = 1; i < n; i++) candidates.push(base.slice(0, i) + '_' + base.slice(i));
  for (let i = 0; i < n; i++) {
    const swap = LEET[base[i].toLowerCase()];
    if (swap) candidates.push(base.slice(0, i) + swap + base.slice(i + 1));
  }
  if (n > 3) {
    candidates.push(base.slice(0, -1));
    for (let i = 1; i < n; i++) if (VOWELS.test(base[i])) candidates.push(base.slice(0, i) + base.slice(i + 1));
  }
  candidates.push(
    base + '__', '_' + base + '_', 'x' + base + 'x', base + 'xd', base + 'yt', base + 'mc', base + 'tv', base + 'hd',
    base + 'vx', base + l + l, base + '77', base + '69',
  );
  if (n <= 8) candidates.push(base + base);
  candidates.push(
    'its' + base, 'im' + base, 'real' + base, 'not' + base, 'the' + base, base + 'pvp', base + 'lol', base + 'ttv',
    base + 'live', base + 'irl',
  );
  if (n >= 15) candidates.push(base.slice(0, 15) + '_', base.slice(0, 14) + 'x');

  const seen = new Set([base.toLowerCase()]);
  const ideas: string[] = [];
  for (const c of candidates) {
    const lower = c.toLowerCase();
    if (!isValidName(c) || seen.has(lower)) continue;
    seen.add(lower);
    ideas.push(c);
  }
  return ideas;
}

export function formatLongDate(ms: number): string {
  return new Date(ms).toLocaleDateString(undefined, { month: 'long', day: 'numeric', year: 'numeric' });
}
