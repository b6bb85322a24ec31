import { Archive, Earth, FolderOpen, Play } from 'lucide-react';
import { useState } from 'react';

import { Button, EmptyState, IconButton, Skeleton, useReply } from '../../../controls';
import { api, assetUrl, formatRelativeTimeInText } from '../../../store';
import type { InstanceView, WorldEntry } from '../../../store';
import { playInstance } from '../../../play/playInstance';
import { backUpInstance } from '../InstanceHeader';
import { supportsQuickPlay } from '../instanceModel';

export function WorldsTab({ instance }: { instance: InstanceView }) {
  const [worlds, setWorlds] = useState<WorldEntry[] | null>(null);
  const quick = supportsQuickPlay(instance.gameVersion);
  // Read again after each session; the list shown stays until then.
  useReply(() => api.listWorlds(instance.id), [instance.id, instance.lastPlayed], {
    onReply: setWorlds,
    onError: () => setWorlds([]),
  });

  return (
    <div className="content-tab">
      <div className="content-toolbar">
        <span className="t-muted">
          {quick
            ? 'Play a world to launch straight into it — no menus.'
            : 'Quick Play needs Minecraft 1.20 or newer; Play opens the game normally.'}
        </span>
        <span className="spacer" />
        <Button icon={Archive} onClick={() => backUpInstance(instance.id)}>
          Back up instance
        </Button>
        <IconButton label="Open saves folder" onClick={() => void api.openInstanceFolder(instance.id, 'saves').catch(() => undefined)}>
          <FolderOpen />
        </IconButton>
      </div>
      {worlds === null ? (
        <div className="world-grid">
          {[0, 1, 2].map((i) => (
            <Skeleton key={i} h={86} r={16} />
          ))}
        </div>
      ) : worlds.length === 0 ? (
        <EmptyState icon={Earth} title="No worlds yet">
          Worlds you create in this instance appear here.
        </EmptyState>
      ) : (
        <div className="world-grid">
          {worlds.map((w) => (
            <div key={w.folder} className="world-card glass-inset">
              {w.icon ? (
                <img className="world-picture" src={assetUrl(w.icon)} alt="" loading="lazy" />
              ) : (
                <div className="world-picture world-card-empty" aria-hidden="true" />
              )}
              <div className="grow world-card-text">
                <div className="world-card-name truncate">{w.folder}</div>
                <div className="t-faint world-card-sub">{`Played ${formatRelativeTimeInText(w.lastPlayed)}`}</div>
              </div>
              <Button
                size="sm"
                variant="primary"
                icon={Play}
                disabled={instance.running}
                onClick={() => void playInstance(instance.id, quick ? { world: w.folder } : {})}
              >
                Play
              </Button>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
