import { Boxes, Clock, FolderOpen, Package, Settings2 } from 'lucide-react';
import { lazy, Suspense } from 'react';
import { useStore } from 'zustand';
import { classNames, IconButton } from '../../controls';
import {
  api,
  errorMessage,
  formatDuration,
  InstancesStore,
  LoaderLabels,
  NavigationStore,
  runningTaskFor,
  softwareRendering,
  TasksStore,
  toast,
} from '../../store';
import type { InstanceView, QuarnCape } from '../../store';
import { PlayButton } from '../../play/PlayButton';
import { HeroProgress } from './HeroProgress';
import { heroStatus } from './heroStatus';
import { InstanceSwitcher } from './InstanceSwitcher';

// The 3D figure comes with the viewer's chunk, the first time a hero shows.
const HeroPlayer = lazy(() => import('./HeroPlayer').then((m) => ({ default: m.HeroPlayer })));

interface InstanceHeroProps {
  instance: InstanceView;
  // Worn by the 3D player figure.
  quarnCape: QuarnCape | null;
}

export function InstanceHero({ instance, quarnCape }: InstanceHeroProps) {
  const running = useStore(InstancesStore, (s) => Boolean(s.running[instance.id]));
  const task = useStore(TasksStore, (s) => runningTaskFor(s.tasks, instance.id));
  const status = heroStatus(instance, running, task);
  const navigate = NavigationStore.getState().navigate;

  const openFolder = () =>
    api.openInstanceFolder(instance.id).catch((e: unknown) => toast.error("Couldn't open the folder", errorMessage(e)));

  return (
    <section className="hero hero--with-player">
      {/* A turning figure drawn in software costs a core for a decoration:
          such a view shows the hero without it, as a view without WebGL does. */}
      {!softwareRendering() && (
        <Suspense fallback={null}>
          <HeroPlayer quarnCape={quarnCape} />
        </Suspense>
      )}
      <div className="hero-status">
        <span
          className={classNames(
            'hero-dot',
            status.live && 'hero-dot--live',
            status.busy && 'hero-dot--busy',
            status.ready && 'hero-dot--ready',
          )}
        />
        <span className="truncate">{status.text}</span>
      </div>
      <InstanceSwitcher instance={instance} />
      <HeroChips instance={instance} />
      <div className="hero-actions row">
        <PlayButton instance={instance} size="lg" />
        <div className="hero-secondary glass row">
          <IconButton label="Mods & content" onClick={() => navigate('instance', { id: instance.id, tab: 'mods' })}>
            <Boxes />
          </IconButton>
          <IconButton label="Open game folder" onClick={openFolder}>
            <FolderOpen />
          </IconButton>
          <IconButton
            label="Instance settings"
            onClick={() => navigate('instance', { id: instance.id, tab: 'settings' })}
          >
            <Settings2 />
          </IconButton>
        </div>
      </div>
      {task && <HeroProgress task={task} />}
    </section>
  );
}

function HeroChips({ instance }: { instance: InstanceView }) {
  const loader = LoaderLabels[instance.loader] ?? instance.loader;
  return (
    <div className="hero-chips row">
      <span className="chip">Minecraft {instance.gameVersion}</span>
      <span className={classNames('chip', instance.loader !== 'vanilla' && 'chip--accent')}>
        {instance.loaderVersion ? `${loader} ${instance.loaderVersion}` : loader}
      </span>
      {instance.modpack && (
        <span className="chip">
          <Package />
          {instance.modpack.title}
        </span>
      )}
      {instance.playTimeSecs > 0 && (
        <span className="chip">
          <Clock />
          {formatDuration(instance.playTimeSecs)} played
        </span>
      )}
    </div>
  );
}
