import { Globe, Play, Server, Star } from 'lucide-react';
import { motion } from 'motion/react';
import type { CSSProperties } from 'react';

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
  return (
    <motion.div
      layout
      initial={{ opacity: 0, y: 12 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ type: 'spring', stiffness: 320, damping: 30, delay: index * 0.03 }}
      className="glass memory-card"
      style={{ '--cat': category.colour } as CSSProperties}
      onClick={onOpen}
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
        {/* The whole card opens the memory under a pointer; the keyboard and
            assistive technology reach that through its title, a button
            beside (not around) the favourite button. */}
        <div className="memory-title clamp-2">
          <button
            type="button"
            className="memory-open"
            onClick={(e) => {
              e.stopPropagation();
              onOpen();
            }}
          >
            {memory.title}
          </button>
        </div>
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
