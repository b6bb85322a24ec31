import type { CSSProperties } from 'react';

import { assetUrl } from '../../store';
import type { Memory } from '../../store';
import { categoryOf } from './categories';

// A memory's picture: on cards the thumbnail, loaded when it comes into
// view; in the viewer the full picture at once. Without either, art in the
// category's colour.
export function MemoryShot({ memory, full = false }: { memory: Memory; full?: boolean }) {
  const path = full ? (memory.image ?? memory.thumb) : (memory.thumb ?? memory.image);
  const src = assetUrl(path);
  if (!src) {
    const Icon = categoryOf(memory.category).icon;
    return (
      <div className="memory-shot-art">
        <Icon style={{ width: full ? 72 : 44, height: full ? 72 : 44 } as CSSProperties} />
      </div>
    );
  }
  return <img src={src} alt="" loading={full ? 'eager' : 'lazy'} decoding="async" draggable={false} />;
}
