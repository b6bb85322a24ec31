import { Boxes, RefreshCw } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useStore } from 'zustand';

import {
  Button,
  EmptyState,
  horizontalWheelScroll,
  InstanceIcon,
  Notice,
  SearchField,
  Select,
  Skeleton,
  Spinner,
  Tabs,
  Toggle,
  useReply,
} from '../../controls';
import { api, ContentRevision, currentInstance, InstancesStore } from '../../store';
import type { MrSearchHit, PageParams } from '../../store';
import {
  categoryNames,
  compatText,
  discoverTypeOf,
  DiscoverSorts,
  DiscoverTypes,
  searchFilters,
  spaced,
  type DiscoverType,
} from './discoverModel';
import { ProjectCard } from './ProjectCard';
import { ProjectDialog } from './ProjectDialog';
import { useDebounced, useDiscoverSearch, useEndOfList } from './useDiscoverSearch';
import './discover.css';

function useInstalledProjects(targetId: string | undefined, type: DiscoverType): Set<string> {
  const revision = useStore(ContentRevision, (s) => s.v);
  const [installed, setInstalled] = useState<Set<string>>(new Set());
  // A reply for an earlier target or type is dropped: it would mark the
  // wrong cards.
  useReply(
    () => {
      setInstalled(new Set());
      if (!targetId || type === 'modpack') return null;
      return api.listContent(targetId, type);
    },
    [targetId, type, revision],
    {
      onReply: (rows) => setInstalled(new Set(rows.flatMap((r) => (r.projectId ? [r.projectId] : [])))),
      onError: () => setInstalled(new Set()),
    },
  );
  return installed;
}

export function DiscoverPage({ type: initialType, target: initialTarget }: PageParams['discover']) {
  const instances = useStore(InstancesStore, (s) => s.instances);
  const [type, setTypeState] = useState<DiscoverType>(() => discoverTypeOf(initialType));
  const [targetId, setTargetId] = useState<string | undefined>(
    () => (typeof initialTarget === 'string' ? initialTarget : undefined) ?? currentInstance()?.id,
  );
  const target = instances.find((i) => i.id === targetId);
  const [text, setText] = useState('');
  const query = useDebounced(text, 300);
  const [sort, setSort] = useState('relevance');
  const [compatible, setCompatible] = useState(true);
  const [categories, setCategories] = useState<string[]>([]);
  const [open, setOpen] = useState<MrSearchHit | null>(null);

  // Without them, or until they come, the page shows no category chips.
  const allCategories = useReply(() => api.categories(), []).value;

  const setType = (next: DiscoverType) => {
    setTypeState(next);
    setCategories([]);
  };
  const filters = searchFilters(type, target, compatible);
  const search = useDiscoverSearch({ query, type, filters, categories, sort });
  const installed = useInstalledProjects(target?.id, type);
  const sentinel = useEndOfList(search.loadMore, search.hits?.length);
  const chips = useMemo(() => categoryNames(allCategories ?? [], type), [allCategories, type]);
  const content = type !== 'modpack';
  const typeLabel = DiscoverTypes.find((t) => t.id === type)?.label ?? '';

  const toggleCategory = (name: string) =>
    setCategories((held) => (held.includes(name) ? held.filter((c) => c !== name) : [...held, name]));

  return (
    <div className="page discover-page">
      <div className="page-inner">
        <div className="page-head">
          <div className="col grow">
            <h1 className="t-title">Discover</h1>
            <p>Mods, modpacks, resource packs and shaders from Modrinth.</p>
          </div>
          {content && instances.length > 0 && (
            <div className="col discover-target">
              <span className="t-label">Install to</span>
              <Select
                value={targetId ?? null}
                width={260}
                placeholder="Choose an instance"
                onChange={setTargetId}
                options={instances.map((i) => ({
                  value: i.id,
                  label: i.name,
                  description: `${i.gameVersion} · ${i.loader}`,
                  icon: <InstanceIcon icon={i.icon} size={22} radius={6} />,
                }))}
              />
            </div>
          )}
        </div>

        <div className="discover-bar glass">
          <Tabs
            className="discover-tabs"
            items={DiscoverTypes.map((t) => ({ id: t.id, label: t.label, icon: t.icon }))}
            value={type}
            onChange={setType}
          />
          <div className="discover-filters">
            <SearchField
              size="lg"
              className="grow"
              value={text}
              onChange={setText}
              placeholder={`Search ${typeLabel.toLowerCase()}`}
            />
            <Select
              value={sort}
              width={190}
              onChange={setSort}
              options={DiscoverSorts.map((s) => ({ value: s.value, label: s.label }))}
            />
            {target && content && (
              <div className="discover-compat">
                <Toggle checked={compatible} onChange={setCompatible} label="Only compatible" />
                Only for {compatText(type, target)}
              </div>
            )}
          </div>
          {chips.length > 0 && (
            <div className="chip-row discover-cats" ref={horizontalWheelScroll}>
              {chips.map((name) => (
                <button
                  key={name}
                  type="button"
                  className="chip"
                  aria-pressed={categories.includes(name)}
                  onClick={() => toggleCategory(name)}
                >
                  {spaced(name)}
                </button>
              ))}
            </div>
          )}
        </div>

        {type === 'mod' && target?.loader === 'vanilla' && (
          <Notice tone="warning">
            {target.name} is a vanilla instance and can't load mods. Choose a modded instance above, or create one.
          </Notice>
        )}
        {!target && content && (
          <Notice>Create an instance first — Discover filters results to match its version and mod loader.</Notice>
        )}
        {search.error !== null && (
          <Notice tone="danger">
            <div className="row discover-error">
              <span className="grow">Couldn't reach Modrinth: {search.error}</span>
              <Button size="sm" icon={RefreshCw} onClick={search.retry}>
                Retry
              </Button>
            </div>
          </Notice>
        )}

        {search.hits === null ? (
          search.error === null && (
            <div className="result-grid">
              {[0, 1, 2, 3, 4, 5, 6, 7].map((i) => (
                <div key={i} className="result-card glass result-card--placeholder">
                  <div className="result-head">
                    <Skeleton w={64} h={64} r={14} />
                    <div className="col grow result-main">
                      <Skeleton w="55%" h={16} />
                      <Skeleton w="30%" h={11} />
                    </div>
                  </div>
                  <Skeleton h={12} />
                  <Skeleton w="70%" h={12} />
                </div>
              ))}
            </div>
          )
        ) : search.hits.length === 0 ? (
          <div className="glass">
            <EmptyState icon={Boxes} title="Nothing found">
              Try a different search{compatible && target ? ', or turn off “Only compatible”' : ''}.
            </EmptyState>
          </div>
        ) : (
          <div className="result-grid">
            {search.hits.map((hit, i) => (
              <ProjectCard
                key={`${hit.project_id}-${i}`}
                hit={hit}
                index={i}
                type={type}
                target={target}
                installed={installed.has(hit.project_id)}
                onOpen={() => setOpen(hit)}
              />
            ))}
          </div>
        )}
        <div ref={sentinel} className="discover-sentinel" aria-hidden="true" />
        {search.loadingMore && (
          <div className="discover-more">
            <Spinner />
          </div>
        )}
      </div>
      <ProjectDialog
        hit={open}
        type={type}
        target={target}
        installed={(id) => installed.has(id)}
        onClose={() => setOpen(null)}
      />
    </div>
  );
}
