// A server's status text (a chat component, a list of them or a text with
// § codes) read into styled runs of plain text, never markup.

export const MotdColors: Record<string, string> = {
  black: '#000000',
  dark_blue: '#0000AA',
  dark_green: '#00AA00',
  dark_aqua: '#00AAAA',
  dark_red: '#AA0000',
  dark_purple: '#AA00AA',
  gold: '#FFAA00',
  gray: '#AAAAAA',
  dark_gray: '#555555',
  blue: '#5555FF',
  green: '#55FF55',
  aqua: '#55FFFF',
  red: '#FF5555',
  light_purple: '#FF55FF',
  yellow: '#FFFF55',
  white: '#FFFFFF',
};

const CodeColors = Object.values(MotdColors);
const Codes = '0123456789abcdef';
const MaxDepth = 24;
export const MotdLines = 2;

export interface MotdStyle {
  color: string;
  bold: boolean;
  italic: boolean;
  underlined: boolean;
  strikethrough: boolean;
}

export interface MotdRun extends MotdStyle {
  text: string;
}

const Plain: MotdStyle = { color: MotdColors.gray, bold: false, italic: false, underlined: false, strikethrough: false };
const Flags = ['bold', 'italic', 'underlined', 'strikethrough'] as const;
const isHex = (c: string | undefined) => c !== undefined && /^[0-9a-f]$/i.test(c);

function colorOf(value: unknown, inherited: string): string {
  if (typeof value !== 'string') return inherited;
  if (value in MotdColors) return MotdColors[value];
  return /^#[0-9a-f]{6}$/i.test(value) ? value : inherited;
}

// § codes within one text, starting from the style it inherits.
function codedRuns(text: string, start: MotdStyle, out: MotdRun[]) {
  const chars = [...text.replace(/[\uE000-\uF8FF]/g, '')];
  let style = { ...start };
  let buffer = '';
  const flush = () => {
    if (buffer) out.push({ ...style, text: buffer });
    buffer = '';
  };
  for (let i = 0; i < chars.length; i++) {
    if (chars[i] !== '§' || i + 1 >= chars.length) {
      buffer += chars[i];
      continue;
    }
    const code = chars[i + 1].toLowerCase();
    i++;
    const at = Codes.indexOf(code);
    if (at >= 0) {
      flush();
      style = { ...Plain, color: CodeColors[at] };
    } else if (code === 'x') {
      const digits = [2, 4, 6, 8, 10, 12].map((k) => (chars[i + k - 1] === '§' ? chars[i + k] : undefined));
      if (digits.every(isHex)) {
        flush();
        style = { ...Plain, color: `#${digits.join('').toUpperCase()}` };
        i += 12;
      }
    } else if (code === 'l' || code === 'o' || code === 'n' || code === 'm') {
      flush();
      const flag = { l: 'bold', o: 'italic', n: 'underlined', m: 'strikethrough' }[code] as (typeof Flags)[number];
      style = { ...style, [flag]: true };
    } else if (code === 'r') {
      flush();
      style = { ...start };
    }
  }
  flush();
}

function collect(value: unknown, style: MotdStyle, depth: number, out: MotdRun[]) {
  if (depth > MaxDepth || value === null || value === undefined) return;
  if (typeof value === 'string') codedRuns(value, style, out);
  else if (Array.isArray(value)) for (const v of value) collect(v, style, depth + 1, out);
  else if (typeof value === 'object') {
    const o = value as Record<string, unknown>;
    const own: MotdStyle = { ...style, color: colorOf(o.color, style.color) };
    for (const f of Flags) if (typeof o[f] === 'boolean') own[f] = o[f] as boolean;
    const text = typeof o.text === 'string' ? o.text : typeof o.translate === 'string' ? o.translate : '';
    codedRuns(text, own, out);
    if (Array.isArray(o.extra)) for (const e of o.extra) collect(e, own, depth + 1, out);
  }
}

export function motdRuns(value: unknown): MotdRun[] {
  const out: MotdRun[] = [];
  collect(value, Plain, 1, out);
  return out;
}

const blank = (r: MotdRun) => r.text.trim() === '';

// At most two lines, each without blank runs at its ends.
export function motdLines(value: unknown): MotdRun[][] {
  const lines: MotdRun[][] = [[]];
  for (const run of motdRuns(value)) {
    run.text.split('\n').forEach((part, i) => {
      if (i > 0) lines.push([]);
      if (part) lines[lines.length - 1].push({ ...run, text: part });
    });
  }
  const kept: MotdRun[][] = [];
  for (const line of lines) {
    let from = 0;
    let to = line.length;
    while (from < to && blank(line[from])) from++;
    while (to > from && blank(line[to - 1])) to--;
    if (from === to) continue;
    const runs = line.slice(from, to).map((r) => ({ ...r }));
    runs[0].text = runs[0].text.trimStart();
    runs[runs.length - 1].text = runs[runs.length - 1].text.trimEnd();
    kept.push(runs);
    if (kept.length === MotdLines) break;
  }
  return kept;
}

export function versionText(version: string): string {
  return version.replace(/§[0-9a-fk-orx]/gi, '').trim();
}
