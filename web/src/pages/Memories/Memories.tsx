import { Images, Settings2, Trash2 } from 'lucide-react';
import { useCallback, useMemo, useState } from 'react';
import { useStore } from 'zustand';

import { ConfirmDialog, EmptyState, IconButton, Notice, SearchField, Skeleton, useReply } from '../../controls';
import { api, errorMessage, MemoriesRevision, NavigationStore, SettingsStore, toast } from '../../store';
import type { Memory } from '../../store';
import { MemoryCard } from './MemoryCard';
import { MemoryFilters } from './MemoryFilters';
import { MemoryViewer } from './MemoryViewer';
import { dayGroups, deleteDescription, filterMemories, memoriesSummary, memoryCounts, type MemoryFilter } from './memoryText';
import './memories.css';

// The memories, read again on every change the native side announces; a
// reply that a newer read overtook, or that comes after the page went, is
// dropped.
function useMemories() {
  const revision = useStore(MemoriesRevision, (s) => s.v);
  const [memories, setMemories] = useState<Memory[] | null>(null);
  useReply(() => api.listMemories(), [revision], {
    onReply: setMemories,
    onError: (e) => {
      setMemories([]);
      toast.error("Couldn't load your memories", errorMessage(e));
    },
  });
  const replace = useCallback(
    (m: Memory) => setMemories((list) => list?.map((x) => (x.id === m.id ? m : x)) ?? list),
    [],
  );
  const remove = useCallback((id: string) => setMemories((list) => list?.filter((x) => x.id !== id) ?? list), []);
  return { memories, replace, remove };
}

export function MemoriesPage({ now = Date.now }: { now?: () => number }) {
  const { memories, replace, remove } = useMemories();
  const settings = useStore(SettingsStore, (s) => s.settings);
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<MemoryFilter>('all');
  const [openId, setOpenId] = useState<string | null>(null);
  const [asked, setAsked] = useState<Memory | null>(null);
  const [deleting, setDeleting] = useState(false);

  const shown = useMemo(() => (memories ? filterMemories(memories, filter, search) : []), [memories, filter, search]);
  const counts = useMemo(() => memoryCounts(memories ?? []), [memories]);
  const at = shown.findIndex((m) => m.id === openId);
  const open = at >= 0 ? shown[at] : null;

  const toggleFavorite = (m: Memory) =>
    api.setMemoryFavorite(m.id, !m.favorite).then(replace, (e: unknown) =>
      toast.error("Couldn't update the memory", errorMessage(e)),
    );
  const removeClip = (m: Memory) =>
    api.deleteMemoryClip(m.id).then(replace, (e: unknown) => toast.error("Couldn't remove the clip", errorMessage(e)));
  const confirmDelete = async () => {
    if (!asked) return;
    setDeleting(true);
    try {
      await api.deleteMemory(asked.id);
      if (openId === asked.id) setOpenId(null);
      remove(asked.id);
      setAsked(null);
    } catch (e) {
      toast.error("Couldn't delete the memory", errorMessage(e));
    } finally {
      setDeleting(false);
    }
  };

  const any = memories !== null && memories.length > 0;
  return (
    <div className="page memories-page">
      <div className="page-inner">
        <div className="page-head">
          <div className="col grow">
            <h1 className="t-title">Memories</h1>
            <p>{any ? memoriesSummary(memories) : 'Your big moments, kept automatically while you play'}</p>
          </div>
          {any && <SearchField value={search} onChange={setSearch} placeholder="Search memories" style={{ width: 240 }} />}
          <IconButton
            label="Memory settings"
            onClick={() => NavigationStore.getState().navigate('settings', { section: 'launcher' })}
          >
            <Settings2 />
          </IconButton>
        </div>
        {settings?.memories === false && (
          <Notice tone="warning">
            Memories are off, so new moments aren't kept.{' '}
            <button type="button" className="memory-off-link" onClick={() => SettingsStore.getState().update({ memories: true })}>
              Turn them on
            </button>
          </Notice>
        )}
        {memories === null ? (
          <div className="memory-grid">
            {[0, 1, 2, 3, 4, 5].map((i) => (
              <div key={i} className="glass memory-card memory-card--placeholder">
                <Skeleton className="memory-shot" h="auto" r={0} />
                <div className="memory-body">
                  <Skeleton w="60%" h={16} />
                  <Skeleton w="85%" h={12} />
                </div>
              </div>
            ))}
          </div>
        ) : memories.length === 0 ? (
          <div className="glass">
            <EmptyState icon={Images} title="No memories yet">
              Play, and Quarn keeps a picture of your big moments: your first diamonds, the first trip to the Nether,
              beating the Ender Dragon. It works with every Minecraft version and modpack, and nothing runs inside the
              game.
            </EmptyState>
          </div>
        ) : (
          <>
            <MemoryFilters counts={counts} filter={filter} onFilter={setFilter} />
            {shown.length === 0 ? (
              <div className="glass">
                <EmptyState icon={Images} title="Nothing matches">
                  Try another search or filter.
                </EmptyState>
              </div>
            ) : (
              dayGroups(shown, now()).map((group) => (
                <section key={group.label} className="memory-day">
                  <h2 className="memory-day-label">{group.label}</h2>
                  <div className="memory-grid">
                    {group.memories.map((m, i) => (
                      <MemoryCard
                        key={m.id}
                        memory={m}
                        index={i}
                        onOpen={() => setOpenId(m.id)}
                        onFavorite={() => void toggleFavorite(m)}
                      />
                    ))}
                  </div>
                </section>
              ))
            )}
          </>
        )}
      </div>
      <MemoryViewer
        memory={open}
        previous={at > 0 ? shown[at - 1] : null}
        next={at >= 0 && at + 1 < shown.length ? shown[at + 1] : null}
        onShow={setOpenId}
        onClose={() => setOpenId(null)}
        onFavorite={(m) => void toggleFavorite(m)}
        onRemoveClip={(m) => void removeClip(m)}
        onDelete={setAsked}
      />
      <ConfirmDialog
        open={asked !== null}
        danger
        icon={Trash2}
        title="Delete this memory?"
        description={asked ? deleteDescription(asked) : undefined}
        confirmLabel="Delete"
        busy={deleting}
        onConfirm={() => void confirmDelete()}
        onClose={() => setAsked(null)}
      />
    </div>
  );
}
