import { Play } from 'lucide-react';
import { motion } from 'motion/react';
import { memo } from 'react';

import { Button, classNames, Skeleton } from '../../controls';
import type { ServerEntry } from '../../store';
import { MotdText } from './MotdText';
import type { PingEntry } from './pingCache';
import { PingBars, PlayersPill, RowMenu, ServerFavicon, type RowActions } from './ServerParts';
import { versionText } from './motd';

// Each answer redraws only its own card.
export const ServerCard = memo(function ServerCard({
  row,
  entry,
  index,
  actions,
  onPlay,
}: {
  row: ServerEntry;
  entry: PingEntry | undefined;
  index: number;
  actions: RowActions;
  onPlay: (row: ServerEntry) => void;
}) {
  const status = entry?.status ?? null;
  const failed = entry !== undefined && status === null;
  return (
    <motion.div
      layout
      className={classNames('server-card glass', failed && 'server-card--offline')}
      data-address={row.address}
      initial={{ opacity: 0, y: 12 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ type: 'spring', stiffness: 320, damping: 30, delay: index * 0.03 }}
    >
      <div className="server-card-head">
        <ServerFavicon name={row.name} status={status} size={52} />
        <div className="col grow server-card-names">
          <div className="server-name truncate">{row.name}</div>
          <div className="server-address truncate">{row.address}</div>
        </div>
        {status ? <PlayersPill status={status} /> : failed ? <span className="chip">Offline</span> : <Skeleton w={64} h={24} r={12} />}
      </div>
      <div className="server-motd">
        {status ? (
          <MotdText value={status.motd} />
        ) : failed ? (
          <div className="server-error t-faint">{entry.error}</div>
        ) : (
          <div className="col server-motd-wait">
            <Skeleton w="80%" h={11} />
            <Skeleton w="55%" h={11} />
          </div>
        )}
      </div>
      <div className="server-card-foot">
        {row.featured ? <span className="chip">{row.category}</span> : <span className="chip chip--accent">Yours</span>}
        {status && <span className="server-version truncate">{versionText(status.version)}</span>}
        <span className="grow" />
        {status && <PingBars ms={status.latencyMs} />}
        <RowMenu row={row} actions={actions} />
        <Button size="sm" icon={Play} onClick={() => onPlay(row)}>
          Play
        </Button>
      </div>
    </motion.div>
  );
});
