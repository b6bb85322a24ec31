import type { CSSProperties } from 'react';

import { classNames } from '../../controls';
import { motdLines, type MotdRun } from './motd';

function runStyle(r: MotdRun): CSSProperties {
  const lines = [r.underlined && 'underline', r.strikethrough && 'line-through'].filter(Boolean).join(' ');
  return {
    color: r.color,
    fontWeight: r.bold ? 700 : undefined,
    fontStyle: r.italic ? 'italic' : undefined,
    textDecoration: lines || undefined,
  };
}

export function MotdText({ value, className }: { value: unknown; className?: string }) {
  const lines = motdLines(value);
  if (lines.length === 0) return null;
  return (
    <div className={classNames('motd', className)}>
      {lines.map((runs, i) => (
        <div key={i} className="motd-line truncate">
          {runs.map((r, k) => (
            <span key={k} style={runStyle(r)}>
              {r.text}
            </span>
          ))}
        </div>
      ))}
    </div>
  );
}
