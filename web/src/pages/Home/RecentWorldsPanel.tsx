import { Earth } from 'lucide-react';
import { useState } from 'react';
import { useStore } from 'zustand';
import { Skeleton, useReply } from '../../controls';
import { api, assetUrl, formatRelativeTime, InstancesStore } from '../../store';
import type { WorldEntry } from '../../store';
import { playInstance } from '../../play/playInstance';

const WorldCount = 4;

export function RecentWorldsPanel() {
  const instances = useStore(InstancesStore, (s) => s.instances);
  const [worlds, setWorlds] = useState<WorldEntry[] | null>(null);

  // Read again whenever the instances change; the list shown stays until then.
  useReply(() => api.recentWorlds(WorldCount), [instances], {
    onReply: setWorlds,
    onError: () => setWorlds([]),
  });

  return (
    <section className="glass panel home-worlds">
      <div className="panel-head">
        <Earth />
        <h2>Jump back in</h2>
      </div>
      <div className="world-list">
        {worlds === null ? (
          [0, 1, 2].map((i) => <WorldPlaceholder key={i} />)
        ) : worlds.length === 0 ? (
          <p className="t-muted">Worlds you play appear here so you can jump straight back in.</p>
        ) : (
          worlds.map((world) => <WorldRow key={`${world.instanceId}/${world.folder}`} world={world} />)
        )}
      </div>
    </section>
  );
}

function WorldRow({ world }: { world: WorldEntry }) {
  const icon = assetUrl(world.icon);
  return (
    <button
      type="button"
      className="world-row"
      onClick={() => void playInstance(world.instanceId, { world: world.folder })}
    >
      {icon ? <img className="world-icon" src={icon} alt="" /> : <span className="world-icon world-icon--empty" />}
      <span className="col grow" style={{ gap: 2, minWidth: 0, alignItems: 'flex-start' }}>
        <span className="truncate">{world.folder}</span>
        <span className="t-faint truncate">
          {world.instanceName} · {formatRelativeTime(world.lastPlayed)}
        </span>
      </span>
      <span className="world-play">Play</span>
    </button>
  );
}

function WorldPlaceholder() {
  return (
    <div className="world-row" aria-hidden>
      <Skeleton w={40} h={40} />
      <span className="col grow" style={{ gap: 6 }}>
        <Skeleton w="60%" />
        <Skeleton w="35%" />
      </span>
    </div>
  );
}
