import { Globe, Play, Server, Star } from 'lucide-react';
import { motion } from 'motion/react';
import type { CSSProperties, KeyboardEvent } from 'react';

import { classNames } from '../../controls';
import type { Memory } from '../../store';
import { categoryOf } from './categories';
import { MemoryShot } from './MemoryShot';
import { cardTime } from './memoryText';

export interface MemoryCardProps {
  memory: Memory;
  index: number;
  onOpen: () => void;
  onFavorite: () => void;
}

export function MemoryCard({ memory, index, onOpen, onFavorite }: MemoryCardProps) {
  const category = categoryOf(memory.category);
  const Icon = category.icon;
  const open = (e: KeyboardEvent) => {
    if (e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    onOpen();
  };
  return (
    <motion.div
      layout
      initial={{ opacity: 0, y: 12 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ type: 'spring', stiffness: 320, damping: 30, delay: index * 0.03 }}
      className="glass memory-card"
      role="button"
      tabIndex={0}
      aria-label={memory.title}
      style={{ '--cat': category.colour } as CSSProperties}
      onClick={onOpen}
      onKeyDown={open}
    >
      <div className="memory-shot">
        <MemoryShot memory={memory} />
        <span className="memory-badge">
          <Icon />
          {category.label}
        </span>
        <button
          type="button"
          className={classNames('memory-fav', memory.favorite && 'memory-fav--on')}
          aria-label={memory.favorite ? 'Remove from favorites' : 'Add to favorites'}
          aria-pressed={memory.favorite}
          onClick={(e) => {
            e.stopPropagation();
            onFavorite();
          }}
          onKeyDown={(e) => e.stopPropagation()}
        >
          <Star />
        </button>
        {memory.clip && (
          <span className="chip memory-clip-chip">
            <Play />
            Clip
          </span>
        )}
      </div>
      <div className="memory-body">
        <div className="memory-title clamp-2">{memory.title}</div>
        {memory.description && <div className="memory-desc clamp-2">{memory.description}</div>}
        <div className="memory-meta">
          {(memory.world || memory.server) && (
            <span className="memory-where truncate">
              {memory.world ? <Globe /> : <Server />}
              {memory.world ?? memory.server}
            </span>
          )}
          <span className="memory-inst truncate">{memory.instanceName}</span>
          <span className="spacer" />
          <span className="memory-time">{cardTime(memory.at)}</span>
        </div>
      </div>
    </motion.div>
  );
}
