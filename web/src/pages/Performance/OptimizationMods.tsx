import { Info, Zap } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { useStore } from 'zustand';

import { Button, classNames, Notice, Skeleton, useReply } from '../../controls';
import { performanceModsFor, planRequestFor } from '../../performance/catalogue';
import { api, ContentRevision, DialogStore, errorMessage, LoaderLabels, toast } from '../../store';
import type { InstanceView } from '../../store';

export function OptimizationMods({ instance }: { instance: InstanceView }) {
  if (instance.loader === 'vanilla')
    return (
      <ModsPanel>
        <Notice>
          Vanilla instances can't load mods. The largest FPS gains come from Sodium and friends — create a Fabric
          instance (or switch this one in its settings) to use them.
        </Notice>
      </ModsPanel>
    );
  return <ModList instance={instance} />;
}

function ModsPanel({ children }: { children: ReactNode }) {
  return (
    <section className="glass panel">
      <div className="panel-head">
        <Zap aria-hidden="true" />
        <h2>Optimization mods</h2>
      </div>
      {children}
    </section>
  );
}

function ModList({ instance }: { instance: InstanceView }) {
  const revision = useStore(ContentRevision, (s) => s.v);
  const [installed, setInstalled] = useState<Set<string> | null>(null);
  const [selected, setSelected] = useState<string[]>([]);
  const [working, setWorking] = useState(false);
  const mods = performanceModsFor(instance.loader, 'all');

  // A reply for another instance or loader would tick the wrong boxes.
  useReply(
    () => {
      setInstalled(null);
      return api.listContent(instance.id, 'mod');
    },
    [instance.id, instance.loader, revision],
    {
      onReply: (rows) => {
        const titles = new Set(rows.map((r) => r.title.toLowerCase()));
        setInstalled(titles);
        setSelected(
          performanceModsFor(instance.loader, 'core')
            .filter((m) => !titles.has(m.title.toLowerCase()))
            .map((m) => m.slug),
        );
      },
      onError: () => {
        setInstalled(new Set());
        setSelected(performanceModsFor(instance.loader, 'core').map((m) => m.slug));
      },
    },
  );

  const install = async () => {
    setWorking(true);
    try {
      const plan = await api.planInstall(
        instance.id,
        mods.filter((m) => selected.includes(m.slug)).map(planRequestFor),
      );
      DialogStore.getState().set({ plan: { plan, title: 'Install optimization mods' } });
    } catch (e) {
      toast.error("Couldn't prepare the install", errorMessage(e));
    } finally {
      setWorking(false);
    }
  };

  return (
    <ModsPanel>
      {installed === null ? (
        <Skeleton h={200} r={14} />
      ) : (
        <>
          <div className="perf-mods">
            {mods.map((mod) => {
              const has = installed.has(mod.title.toLowerCase());
              const ticked = has || selected.includes(mod.slug);
              return (
                <label key={mod.slug} className={classNames('perf-mod', has && 'perf-mod--installed')}>
                  <input
                    type="checkbox"
                    checked={ticked}
                    disabled={has}
                    onChange={(e) => {
                      const on = e.currentTarget.checked;
                      setSelected((s) => (on ? [...s, mod.slug] : s.filter((x) => x !== mod.slug)));
                    }}
                  />
                  <div className="col grow">
                    <div className="row perf-mod-title">
                      <strong>{mod.title}</strong>
                      {has && <span className="chip chip--success">Installed</span>}
                    </div>
                    <span className="t-faint perf-mod-why">{mod.why}</span>
                  </div>
                </label>
              );
            })}
          </div>
          <div className="row perf-mods-foot">
            <Info aria-hidden="true" />
            <span className="t-faint grow">
              Only mods with a release for {LoaderLabels[instance.loader] ?? instance.loader} {instance.gameVersion} are
              installed; you'll see a summary first.
            </span>
            <Button
              variant="primary"
              disabled={selected.length === 0}
              loading={working}
              onClick={() => void install()}
            >
              {`Install ${selected.length || ''}`}
            </Button>
          </div>
        </>
      )}
    </ModsPanel>
  );
}
