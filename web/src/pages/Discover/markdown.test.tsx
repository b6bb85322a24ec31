import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it, vi } from 'vitest';

vi.mock('../../shell', () => import('../../store/fakeShell'));

import { decodeEntities, htmlToMarkdown, markdownBlocks } from './markdown';
import { MarkdownView, renderInline } from './MarkdownView';

const html = (body: string) => renderToStaticMarkup(<MarkdownView body={body} />);
const inline = (text: string) => renderToStaticMarkup(<>{renderInline(text)}</>);

describe('htmlToMarkdown', () => {
  it.each([
    ['<!-- note -->kept', 'kept'],
    ['a<script>alert(1)</script>b<style>p{}</style>c<iframe src="x"></iframe>d', 'abcd'],
    ['a<SCRIPT type="x">never closed', 'a'],
    ['<img alt="x" src="https://cdn.modrinth.com/a.png">', '![](https://cdn.modrinth.com/a.png)'],
    ['<img alt="no address">', ''],
    ['<a href="https://x.org"><b>Docs</b></a>', '[Docs](https://x.org)'],
    ['<a href="https://x.org"></a>', '[https://x.org](https://x.org)'],
    ['one<br/>two', 'one\ntwo'],
    ['<h3 class="t">Big <i>deal</i></h3>', '\n### Big deal\n'],
    ['<ul><li>a</li></ul>', '\n\n- a\n'],
    ['<strong>s</strong><em>e</em>', '**s***e*'],
    ['<span>kept</span><video>x</video>', 'keptx'],
  ])('%s', (input, expected) => {
    expect(htmlToMarkdown(input)).toBe(expected);
  });
});

describe('markdownBlocks', () => {
  it('reads headings, lists, rules, quotes and code', () => {
    const text = [
      '# One', '## Two', '##### Five', '1. first', '2. second', '* third', '', '---',
      '> quoted', 'joined  ', '```', '  kept   as is', '```', 'after', '```', 'unclosed',
    ].join('\r\n');
    expect(markdownBlocks(text)).toEqual([
      { kind: 'h', level: 2, text: 'One' },
      { kind: 'h', level: 3, text: 'Two' },
      { kind: 'h', level: 4, text: 'Five' },
      { kind: 'ul', items: ['first', 'second', 'third'] },
      { kind: 'hr' },
      { kind: 'p', text: 'quoted joined' },
      { kind: 'code', text: '  kept   as is' },
      { kind: 'p', text: 'after' },
      { kind: 'code', text: 'unclosed' },
    ]);
  });

  it('ends a list at a paragraph line', () => {
    expect(markdownBlocks('- a\nplain')).toEqual([
      { kind: 'ul', items: ['a'] },
      { kind: 'p', text: 'plain' },
    ]);
  });
});

describe('renderInline', () => {
  it.each([
    ['**bold** and __also__ and *it* and `c*o*de`', '<strong>bold</strong> and <strong>also</strong> and <em>it</em> and <code>c*o*de</code>'],
    ['a * b *', 'a * b *'],
    ['![x](https://cdn.modrinth.com/p.png)', '<img class="md-img" src="https://cdn.modrinth.com/p.png" alt="x" loading="lazy"/>'],
    ['![x](https://evil.example/p.png)', ''],
    ['![x](https://cdn.modrinth.com.evil.example/p.png)', ''],
    ['![x](http://cdn.modrinth.com/p.png)', ''],
    ['[site](http://plain.example)', '<span>site</span>'],
    ['[run](javascript:void)', '<span>run</span>'],
    ['[x](data:text/html,hi)', '<span>x</span>'],
    ['[**go**](https://ok.example)', '<a class="md-link" role="link" tabindex="0" title="https://ok.example"><strong>go</strong></a>'],
    ['&lt;script&gt;alert(1)&lt;/script&gt; &amp;lt; &nbsp;x', '&lt;script&gt;alert(1)&lt;/script&gt; &amp;lt;  x'],
  ])('%s', (input, expected) => {
    expect(inline(input)).toBe(expected);
  });

  it('decodes the ampersand last', () => {
    expect(decodeEntities('&amp;quot; &quot; &#39; &apos;')).toBe('&quot; " \' \'');
  });
});

describe('MarkdownView', () => {
  it('shows a hostile body as text and elements only', () => {
    const out = html(
      '<script>window.x=1</script><img src="x" onerror="alert(1)"><iframe src="https://evil.example"></iframe>' +
        '<p>Hi <a href="javascript:alert(1)">click</a> <a href="https://ok.example" onclick="x()">ok</a></p>' +
        '&lt;script&gt;alert(2)&lt;/script&gt;',
    );
    expect(out).not.toMatch(/<script|<iframe|onerror|onclick|javascript:|<img/i);
    expect(out).toContain('&lt;script&gt;alert(2)&lt;/script&gt;');
    expect(out).toContain('<span>click</span>');
    expect(out).toContain('title="https://ok.example"');
  });
});
