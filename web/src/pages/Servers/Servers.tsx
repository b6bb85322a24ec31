import { Eye, EyeOff, Plus, RefreshCw, Trash2 } from 'lucide-react';
import { AnimatePresence, motion } from 'motion/react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useStore } from 'zustand';

import {
  Button,
  ConfirmDialog,
  IconButton,
  InstanceIcon,
  Notice,
  Select,
  Skeleton,
  useReply,
  useSameList,
} from '../../controls';
import { playInstance } from '../../play/playInstance';
import { api, errorMessage, InstancesStore, LoaderLabels, toast, useCurrentInstance } from '../../store';
import type { ServerEntry } from '../../store';
import { forgetPings, pingServers, ServerPingCache, type PingEntry } from './pingCache';
import { ServerCard } from './ServerCard';
import { ServerDialog, type DialogTarget } from './ServerDialog';
import { ServerHero } from './ServerHero';
import { ServerFavicon, type RowActions } from './ServerParts';
import {
  AllFilter,
  filterChips,
  heroServer,
  hiddenToggleText,
  passesFilter,
  playWithInstance,
  YoursFilter,
} from './serverModel';
import './servers.css';

export function ServersPage() {
  const instances = useStore(InstancesStore, (s) => s.instances);
  const current = useCurrentInstance();
  const entries = useStore(ServerPingCache);
  const [rows, setRows] = useState<ServerEntry[] | null>(null);
  const [filter, setFilter] = useState(AllFilter);
  const [showHidden, setShowHidden] = useState(false);
  const [dialogTarget, setDialogTarget] = useState<DialogTarget>(null);
  const [removing, setRemoving] = useState<ServerEntry | null>(null);
  const [removeBusy, setRemoveBusy] = useState(false);
  const [playWith, setPlayWith] = useState<string | null>(null);

  // A failed reload keeps the list shown.
  const { reload } = useReply(() => api.listServers(), [], {
    onReply: setRows,
    onError: (e) => toast.error("Couldn't load servers", errorMessage(e)),
  });

  const visible = useMemo(() => (rows ?? []).filter((r) => !r.hidden), [rows]);
  const hidden = useMemo(() => (rows ?? []).filter((r) => r.hidden), [rows]);
  // A reload that lists the same servers pings nothing.
  const addresses = useSameList(visible.map((r) => r.address));
  const listed = rows !== null;
  useEffect(() => {
    if (listed) pingServers(addresses);
  }, [addresses, listed]);

  const chips = useSameList(filterChips(visible));
  useEffect(() => {
    if (!chips.includes(filter)) setFilter(AllFilter);
  }, [chips, filter]);

  const featured = visible.filter((r) => r.featured);
  const hero = filter === AllFilter ? heroServer(featured, entries) : undefined;
  const own = visible.filter((r) => !r.featured && passesFilter(r, filter));
  const popular = featured.filter((r) => passesFilter(r, filter) && r !== hero);

  const actions: RowActions = useMemo(
    () => ({ onEdit: setDialogTarget, onRemove: setRemoving, onChanged: () => void reload() }),
    [reload],
  );

  // Stable for the memoised cards; reads the choice as it is at the click.
  const chooser = useRef({ playWith, current, instances });
  chooser.current = { playWith, current, instances };
  const play = useCallback((row: ServerEntry) => {
    const { playWith, current, instances } = chooser.current;
    const instance = playWithInstance(playWith, current, instances);
    if (!instance) {
      toast.info('Create an instance first', 'Servers launch through one of your instances.');
      return;
    }
    toast.info(`Joining ${row.name}`, `Starting ${instance.name}…`);
    void playInstance(instance.id, { server: row.address });
  }, []);

  const saved = async (address: string) => {
    forgetPings([address]);
    setDialogTarget(null);
    await reload();
    pingServers([address]);
  };

  const confirmRemove = async () => {
    if (!removing) return;
    setRemoveBusy(true);
    try {
      await api.removeServer(removing.id);
      await reload();
      setRemoving(null);
    } catch (e) {
      toast.error("Couldn't remove", errorMessage(e));
    } finally {
      setRemoveBusy(false);
    }
  };

  const playWithChosen = playWithInstance(playWith, current, instances);
  return (
    <div className="page servers-page">
      <div className="page-inner servers">
        <div className="page-head">
          <div className="col grow">
            <h1 className="t-title">Servers</h1>
            <p>Jump straight into the biggest servers, or keep your own here.</p>
          </div>
          {instances.length > 0 && (
            <div className="servers-playwith">
              <span className="t-label">Play with</span>
              <Select
                value={playWithChosen?.id ?? null}
                width={220}
                onChange={setPlayWith}
                options={instances.map((i) => ({
                  value: i.id,
                  label: i.name,
                  description: `${i.gameVersion} · ${LoaderLabels[i.loader] ?? i.loader}`,
                }))}
                renderValue={(o) => {
                  const i = instances.find((x) => x.id === o.value);
                  return (
                    <span className="row servers-playwith-value">
                      <InstanceIcon icon={i?.icon || 'grass'} size={20} />
                      <span className="truncate">{o.label}</span>
                    </span>
                  );
                }}
              />
            </div>
          )}
          <IconButton label="Refresh status" tipPos="bottom" onClick={() => pingServers(addresses, true)}>
            <RefreshCw />
          </IconButton>
          <Button icon={Plus} onClick={() => setDialogTarget('new')}>
            Add server
          </Button>
        </div>

        {rows === null ? (
          <Skeleton h={190} r={28} />
        ) : (
          <>
            {hero && <ServerHero row={hero} entry={entries[hero.address]} actions={actions} onPlay={play} />}
            <div className="filter-chips" role="tablist">
              {chips.map((chip) => (
                <button
                  key={chip}
                  type="button"
                  role="tab"
                  className="filter-chip"
                  aria-selected={chip === filter}
                  onClick={() => setFilter(chip)}
                >
                  {chip === filter && (
                    <motion.span
                      className="filter-chip-bg"
                      layoutId="servers-filter-chip"
                      transition={{ type: 'spring', stiffness: 500, damping: 40 }}
                    />
                  )}
                  <span className="filter-chip-label">{chip}</span>
                </button>
              ))}
            </div>
            {own.length > 0 && (
              <section className="col servers-group">
                <h2 className="servers-section">Your servers</h2>
                <ServerGrid rows={own} entries={entries} actions={actions} onPlay={play} />
              </section>
            )}
            {popular.length > 0 && (
              <section className="col servers-group">
                {own.length > 0 && <h2 className="servers-section">Popular</h2>}
                <ServerGrid rows={popular} entries={entries} actions={actions} onPlay={play} />
              </section>
            )}
            {filter === YoursFilter && own.length === 0 && (
              <Notice>Add a server with the button above and it shows up here.</Notice>
            )}
            {hidden.length > 0 && (
              <div className="servers-hidden">
                <button type="button" className="servers-hidden-toggle" onClick={() => setShowHidden((o) => !o)}>
                  {showHidden ? <EyeOff aria-hidden="true" /> : <Eye aria-hidden="true" />}
                  {hiddenToggleText(showHidden, hidden.length)}
                </button>
                <AnimatePresence initial={false}>
                  {showHidden && (
                    <motion.div
                      className="servers-hidden-list"
                      initial={{ height: 0, opacity: 0 }}
                      animate={{ height: 'auto', opacity: 1 }}
                      exit={{ height: 0, opacity: 0 }}
                      transition={{ type: 'spring', stiffness: 300, damping: 34 }}
                    >
                      {hidden.map((row) => (
                        <div key={row.id} className="hidden-row glass-inset">
                          <ServerFavicon name={row.name} status={null} size={32} />
                          <strong className="truncate">{row.name}</strong>
                          <span className="t-faint truncate grow">{row.address}</span>
                          <Button
                            size="sm"
                            variant="ghost"
                            icon={Eye}
                            onClick={() =>
                              void api.setServerHidden(row.id, false).then(
                                () => reload(),
                                (e: unknown) => toast.error("Couldn't update", errorMessage(e)),
                              )
                            }
                          >
                            Show again
                          </Button>
                        </div>
                      ))}
                    </motion.div>
                  )}
                </AnimatePresence>
              </div>
            )}
          </>
        )}
      </div>
      <ServerDialog target={dialogTarget} onClose={() => setDialogTarget(null)} onSaved={(a) => void saved(a)} />
      <ConfirmDialog
        open={removing !== null}
        danger
        icon={Trash2}
        title={`Remove ${removing?.name ?? ''}?`}
        description="It's only removed from Quarn. Your worlds and the server itself aren't affected."
        confirmLabel="Remove"
        busy={removeBusy}
        onConfirm={() => void confirmRemove()}
        onClose={() => setRemoving(null)}
      />
    </div>
  );
}

function ServerGrid({
  rows,
  entries,
  actions,
  onPlay,
}: {
  rows: ServerEntry[];
  entries: Record<string, PingEntry>;
  actions: RowActions;
  onPlay: (row: ServerEntry) => void;
}) {
  return (
    <div className="server-grid">
      {rows.map((row, i) => (
        <ServerCard key={row.id} row={row} entry={entries[row.address]} index={i} actions={actions} onPlay={onPlay} />
      ))}
    </div>
  );
}
