import { useEffect, useRef, useState } from 'react';
import { FolderOpen, RotateCcw, Trash2 } from 'lucide-react';

import { Button, Field, openFileDialog, Skeleton, Slider, useReply } from '../../controls';
import { api, errorMessage, formatMemory, InstancesStore, toast, type Settings, type StorageInfo } from '../../store';
import { SectionTitle, SubHeading, write } from './parts';
import { usageSegments } from './settingsModel';

function DiskUsage({ storage }: { storage: StorageInfo }) {
  const { segments } = usageSegments(storage);
  return (
    <div className="usage">
      <div className="usage-bar">
        {segments.map((s) => (
          <span key={s.label} style={{ flexGrow: s.grow, opacity: s.opacity }} />
        ))}
      </div>
      {segments.map((s) => (
        <div key={s.label} className="usage-row">
          <span className="usage-dot" style={{ opacity: s.opacity }} />
          <span className="grow">{s.label}</span>
          <span className="t-muted t-num">{formatMemory(s.mb)}</span>
        </div>
      ))}
    </div>
  );
}

// The instance list follows a new game data folder a moment after the
// setting is written.
function useInstancesFollow(gameDataDir: string | null) {
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    const timer = setTimeout(() => void InstancesStore.getState().refresh().catch(() => {}), 700);
    return () => clearTimeout(timer);
  }, [gameDataDir]);
}

export function StorageSection({ settings }: { settings: Settings }) {
  // The figures shown stay until the next ones land, also for a new folder;
  // null when the read failed.
  const [storage, setStorage] = useState<StorageInfo | null>();
  const { reload } = useReply(() => api.storageInfo(), [settings.gameDataDir], {
    onReply: setStorage,
    onError: () => setStorage(null),
  });
  useInstancesFollow(settings.gameDataDir);
  const known = storage ?? undefined;
  const total = known ? usageSegments(known).total : null;

  const change = async () => {
    const dir = await openFileDialog({ directory: true });
    if (typeof dir === 'string') write({ gameDataDir: dir });
  };
  const openFolder = () => {
    if (known) api.openPath(known.dataDir).catch((e: unknown) => toast.error("Couldn't open the folder", errorMessage(e)));
  };
  const clear = async () => {
    try {
      await api.clearCache();
    } catch (e) {
      toast.error("Couldn't clear the cache", errorMessage(e));
      return;
    }
    void reload();
    toast.success('Cache cleared');
  };

  return (
    <>
      <SectionTitle>Downloads &amp; storage</SectionTitle>
      <Field
        label="Parallel downloads"
        description="How many files download at once. Higher is faster on fast connections; lower is gentler on slow ones."
        stack
      >
        <Slider
          label="Parallel downloads"
          value={settings.downloadConcurrency}
          min={1}
          max={64}
          step={1}
          format={(v) => `${v} at a time`}
          onChange={(downloadConcurrency) => write({ downloadConcurrency })}
        />
      </Field>
      <Field
        label="Game data location"
        description={
          <>
            <span className="t-mono selectable">{known?.dataDir ?? '…'}</span>
            <br />
            Changing it doesn't move existing files — copy them over yourself, or keep using the old location.
          </>
        }
      >
        {settings.gameDataDir && (
          <Button size="sm" variant="ghost" icon={<RotateCcw />} onClick={() => write({ gameDataDir: null })}>
            Default
          </Button>
        )}
        <Button size="sm" onClick={() => void change()}>
          Change…
        </Button>
        <Button size="sm" variant="ghost" icon={<FolderOpen />} disabled={!known} onClick={openFolder}>
          Open
        </Button>
      </Field>

      <SubHeading>
        Disk usage{total !== null && <span className="t-faint"> · {formatMemory(total)} total</span>}
      </SubHeading>
      {known ? <DiskUsage storage={known} /> : <Skeleton h={120} />}
      <Field
        label="Clear cache"
        description="Removes cached icons, textures and installers. Your instances and game files are untouched."
      >
        <Button size="sm" icon={<Trash2 />} onClick={() => void clear()}>
          Clear
        </Button>
      </Field>
    </>
  );
}
