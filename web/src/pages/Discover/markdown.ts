// A project body (markdown with some HTML mixed in) read into a few plain
// blocks. Nothing here produces markup: the view turns the blocks into
// React elements and text.

// The only place body pictures may come from; the page's policy names the
// same origin.
export const ModrinthCdnOrigin = 'https://cdn.modrinth.com';

export type Block =
  | { kind: 'h'; level: 2 | 3 | 4; text: string }
  | { kind: 'p'; text: string }
  | { kind: 'ul'; items: string[] }
  | { kind: 'code'; text: string }
  | { kind: 'hr' };

const stripTags = (html: string) => html.replace(/<[^>]*>/g, '');

const attribute = /\b(?:src|href)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))/i;

function attributeOf(tag: string): string | undefined {
  const m = attribute.exec(tag);
  return m ? (m[1] ?? m[2] ?? m[3]) : undefined;
}

export function htmlToMarkdown(html: string): string {
  return (
    html
      .replace(/<!--[\s\S]*?(?:-->|$)/g, '')
      // An unclosed one takes everything after it: it would never have shown.
      .replace(/<(script|style|iframe)\b[\s\S]*?(?:<\/\1\s*>|$)/gi, '')
      .replace(/<img\b[^>]*>/gi, (tag) => {
        const src = /\bsrc\s*=/i.test(tag) ? attributeOf(tag.replace(/\bhref\s*=/gi, 'x=')) : undefined;
        return src ? `![](${src})` : '';
      })
      .replace(/<a\b([^>]*)>([\s\S]*?)<\/a\s*>/gi, (_whole, attrs: string, inner: string) => {
        if (!/\bhref\s*=/i.test(attrs)) return stripTags(inner);
        const href = attributeOf(attrs.replace(/\bsrc\s*=/gi, 'x=')) ?? '';
        const text = stripTags(inner).trim();
        return `[${text || href}](${href})`;
      })
      .replace(/<br\s*\/?>/gi, '\n')
      .replace(/<h([1-6])\b[^>]*>([\s\S]*?)<\/h\1\s*>/gi, (_, n: string, inner: string) => {
        return `\n${'#'.repeat(Number(n))} ${stripTags(inner).replace(/\s+/g, ' ').trim()}\n`;
      })
      .replace(/<li\b[^>]*>/gi, '\n- ')
      .replace(/<\/?(?:strong|b)\b[^>]*>/gi, '**')
      .replace(/<\/?(?:em|i)\b[^>]*>/gi, '*')
      .replace(/<\/?(?:p|div|center|ul|ol|details|summary|table|tr|section)\b[^>]*>/gi, '\n')
      .replace(/<\/?[a-zA-Z][^>]*>/g, '')
  );
}

const fence = /^\s*```/;
const heading = /^\s*(#{1,6})\s+(.*)$/;
const rule = /^\s*([-*])(?:\s*\1){2,}\s*$/;
const listItem = /^\s*(?:[-*+]|\d+\.)\s+(.*)$/;

export function markdownBlocks(markdown: string): Block[] {
  const blocks: Block[] = [];
  let paragraph: string[] = [];
  let list: string[] | null = null;
  let code: string[] | null = null;
  const endParagraph = () => {
    if (paragraph.length) blocks.push({ kind: 'p', text: paragraph.join(' ') });
    paragraph = [];
  };
  const endList = () => {
    if (list) blocks.push({ kind: 'ul', items: list });
    list = null;
  };
  for (const raw of markdown.replace(/\r/g, '').split('\n')) {
    const line = raw.trimEnd();
    if (code) {
      if (fence.test(line)) {
        blocks.push({ kind: 'code', text: code.join('\n') });
        code = null;
      } else code.push(raw.replace(/\s+$/, ''));
      continue;
    }
    if (fence.test(line)) {
      endParagraph();
      endList();
      code = [];
      continue;
    }
    const h = heading.exec(line);
    if (h) {
      endParagraph();
      endList();
      const level = h[1].length === 1 ? 2 : h[1].length === 2 ? 3 : 4;
      blocks.push({ kind: 'h', level, text: h[2].trim() });
      continue;
    }
    if (rule.test(line)) {
      endParagraph();
      endList();
      blocks.push({ kind: 'hr' });
      continue;
    }
    const item = listItem.exec(line);
    if (item) {
      endParagraph();
      (list ??= []).push(item[1].trim());
      continue;
    }
    if (line.trim() === '') {
      endParagraph();
      endList();
      continue;
    }
    endList();
    const text = line.replace(/^\s*>\s?/, '').trim();
    if (text !== '') paragraph.push(text);
  }
  endParagraph();
  endList();
  if (code) blocks.push({ kind: 'code', text: (code as string[]).join('\n') });
  return blocks;
}

export function decodeEntities(text: string): string {
  return text
    .replace(/&nbsp;/g, ' ')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"')
    .replace(/&#39;/g, "'")
    .replace(/&apos;/g, "'")
    .replace(/&amp;/g, '&');
}

// Only a picture whose origin is the CDN's own: a prefix test would let
// "https://cdn.modrinth.com.example.net" through.
export function isCdnImage(url: string): boolean {
  try {
    return new URL(url).origin === ModrinthCdnOrigin && url.startsWith(`${ModrinthCdnOrigin}/`);
  } catch {
    return false;
  }
}

export function isHttpsLink(url: string): boolean {
  return url.startsWith('https://') && url.length > 'https://'.length;
}

export type Inline =
  | { kind: 'text'; text: string }
  | { kind: 'img'; url: string; alt: string }
  | { kind: 'link'; url: string | null; children: Inline[] }
  | { kind: 'b' | 'i'; children: Inline[] }
  | { kind: 'code'; text: string };

const image = String.raw`!\[([^\]]*)\]\(([^)\s]+)(?:\s+"[^"]*")?\)`;
const link = String.raw`\[((?:!\[[^\]]*\]\([^)]*\)|[^\]])*)\]\(([^)\s]+)(?:\s+"[^"]*")?\)`;
const inlinePattern = new RegExp(
  `${image}|${link}|\\*\\*(.+?)\\*\\*|__(.+?)__|\\*([^\\s*][^*]*?)\\*|\`([^\`]+)\``,
  'g',
);

// Left to right over the marks; pictures from elsewhere are dropped, links
// that aren't https keep only their text.
export function inlineParts(text: string, depth = 0): Inline[] {
  const out: Inline[] = [];
  const plain = (s: string) => s && out.push({ kind: 'text', text: decodeEntities(s) });
  let at = 0;
  for (const m of text.matchAll(new RegExp(inlinePattern))) {
    plain(text.slice(at, m.index));
    at = m.index + m[0].length;
    const again = (inner: string) => (depth < 8 ? inlineParts(inner, depth + 1) : [{ kind: 'text' as const, text: decodeEntities(inner) }]);
    if (m[2] !== undefined) {
      const url = decodeEntities(m[2]);
      if (isCdnImage(url)) out.push({ kind: 'img', url, alt: decodeEntities(m[1]) });
    } else if (m[4] !== undefined) {
      const url = decodeEntities(m[4]);
      out.push({ kind: 'link', url: isHttpsLink(url) ? url : null, children: again(m[3]) });
    } else if (m[5] !== undefined) out.push({ kind: 'b', children: again(m[5]) });
    else if (m[6] !== undefined) out.push({ kind: 'b', children: again(m[6]) });
    else if (m[7] !== undefined) out.push({ kind: 'i', children: again(m[7]) });
    else if (m[8] !== undefined) out.push({ kind: 'code', text: m[8] });
  }
  plain(text.slice(at));
  return out;
}
