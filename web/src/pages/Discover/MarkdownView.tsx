import type { KeyboardEvent, ReactNode } from 'react';

import { OutsideImage } from '../../controls';
import { api } from '../../store';
import { htmlToMarkdown, inlineParts, markdownBlocks, type Block, type Inline } from './markdown';

// Links leave through the system's browser; nothing here can navigate the
// web view, so the anchor carries no address of its own.
function openLink(url: string) {
  void api.openUrl(url).catch(() => undefined);
}

function renderParts(parts: Inline[]): ReactNode[] {
  return parts.map((part, i) => {
    switch (part.kind) {
      case 'text':
        return part.text;
      case 'img':
        return <OutsideImage key={i} className="md-img" src={part.url} alt={part.alt} loading="lazy" />;
      case 'code':
        return <code key={i}>{part.text}</code>;
      case 'b':
        return <strong key={i}>{renderParts(part.children)}</strong>;
      case 'i':
        return <em key={i}>{renderParts(part.children)}</em>;
      case 'link': {
        const url = part.url;
        if (url === null) return <span key={i}>{renderParts(part.children)}</span>;
        const onKey = (e: KeyboardEvent) => e.key === 'Enter' && openLink(url);
        return (
          <a key={i} className="md-link" role="link" tabIndex={0} title={url} onClick={() => openLink(url)} onKeyDown={onKey}>
            {renderParts(part.children)}
          </a>
        );
      }
    }
  });
}

export function renderInline(text: string): ReactNode[] {
  return renderParts(inlineParts(text));
}

function renderBlock(block: Block, key: number): ReactNode {
  switch (block.kind) {
    case 'h': {
      const Heading = `h${block.level}` as 'h2' | 'h3' | 'h4';
      return <Heading key={key}>{renderInline(block.text)}</Heading>;
    }
    case 'p':
      return <p key={key}>{renderInline(block.text)}</p>;
    case 'ul':
      return (
        <ul key={key}>
          {block.items.map((item, i) => (
            <li key={i}>{renderInline(item)}</li>
          ))}
        </ul>
      );
    case 'code':
      return (
        <pre key={key}>
          <code>{block.text}</code>
        </pre>
      );
    case 'hr':
      return <hr key={key} />;
  }
}

export function MarkdownView({ body }: { body: string }) {
  return <div className="markdown selectable">{markdownBlocks(htmlToMarkdown(body)).map(renderBlock)}</div>;
}
