import { Play } from 'lucide-react';
import { motion } from 'motion/react';

import { Button, Skeleton } from '../../controls';
import type { ServerEntry } from '../../store';
import { MotdText } from './MotdText';
import type { PingEntry } from './pingCache';
import { RowMenu, ServerFavicon, type RowActions } from './ServerParts';

export function ServerHero({
  row,
  entry,
  actions,
  onPlay,
}: {
  row: ServerEntry;
  entry: PingEntry | undefined;
  actions: RowActions;
  onPlay: (row: ServerEntry) => void;
}) {
  const status = entry?.status ?? null;
  const failed = entry !== undefined && status === null;
  return (
    <motion.section
      className="servers-hero glass"
      initial={{ opacity: 0, y: 14 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ type: 'spring', stiffness: 260, damping: 30 }}
    >
      {status?.favicon && <img className="servers-hero-wash" src={status.favicon} alt="" aria-hidden="true" />}
      <ServerFavicon name={row.name} status={status} size={104} />
      <div className="col grow servers-hero-main">
        <span className="chip chip--accent servers-hero-chip">Most played right now</span>
        <h2 className="servers-hero-name truncate">{row.name}</h2>
        <div className="servers-hero-address selectable">{row.address}</div>
        {status ? <MotdText value={status.motd} className="motd--hero" /> : <p className="t-muted">{row.description}</p>}
      </div>
      <div className="col servers-hero-side">
        {status ? (
          <div className="col servers-hero-players">
            <span className="servers-hero-count t-num">{status.playersOnline.toLocaleString()}</span>
            <span className="row servers-hero-live">
              <span className="live-dot" aria-hidden="true" />
              playing now
            </span>
          </div>
        ) : failed ? (
          <span className="t-faint">Offline</span>
        ) : (
          <Skeleton w={140} h={40} r={12} />
        )}
        <div className="row servers-hero-actions">
          <RowMenu row={row} actions={actions} />
          <Button size="lg" variant="primary" icon={Play} onClick={() => onPlay(row)}>
            Play
          </Button>
        </div>
      </div>
    </motion.section>
  );
}
