import { Compass, FilePlus, FolderOpen, Sparkles } from 'lucide-react';
import { useState } from 'react';
import { useStore } from 'zustand';

import { Button, EmptyState, IconButton, Notice, openFileDialog, Skeleton, useReply } from '../../../controls';
import { api, ContentRevision, DialogStore, errorMessage, formatBytes, LoaderLabels, NavigationStore, toast } from '../../../store';
import type { InstanceView, ShaderState } from '../../../store';
import { FileDropWatcher, zipsOf } from './FileDropWatcher';
import { ShaderChoice } from './ShaderChoice';

const IRIS_LOADERS = ['fabric', 'quilt', 'neoforge'];

export function shaderToolbarText(support: ShaderState['support'] | undefined): string {
  if (support === 'iris' || support === 'oculus')
    return 'Pick a shader pack — applied next time the game starts (or press O in-game for Iris settings).';
  if (support === 'optifine') return 'OptiFine detected — choose shaders from its in-game menu.';
  return 'Shader packs installed for this instance.';
}

export function ShadersTab({ instance }: { instance: InstanceView }) {
  const revision = useStore(ContentRevision, (s) => s.v);
  const [state, setState] = useState<ShaderState | null>(null);
  const [planning, setPlanning] = useState(false);
  const { reload: read } = useReply(() => api.shaderState(instance.id), [instance.id, revision], {
    onReply: setState,
    onError: (e) => toast.error("Couldn't read shaders", errorMessage(e)),
  });

  const addFiles = async (paths: string[]) => {
    const zips = zipsOf(paths);
    if (zips.length === 0) {
      toast.warning('Shader packs are .zip files');
      return;
    }
    try {
      await api.importContentFiles(instance.id, 'shader', zips);
    } catch (e) {
      toast.error("Couldn't add", errorMessage(e));
    }
    read();
  };
  const pick = async () => {
    const paths = await openFileDialog({ multiple: true, filters: [{ name: 'Shader packs', extensions: ['zip'] }] });
    if (paths && paths.length > 0) await addFiles(paths);
  };
  const choose = async (pack: string | null) => {
    try {
      await api.setActiveShader(instance.id, pack);
    } catch (e) {
      toast.error("Couldn't change the shader", errorMessage(e));
    }
    read();
  };
  const remove = async (fileName: string) => {
    try {
      await api.removeContent(instance.id, [`shaderpacks/${fileName}`]);
    } catch (e) {
      toast.error("Couldn't remove", errorMessage(e));
    }
    read();
  };
  const planIris = async () => {
    setPlanning(true);
    try {
      const plan = await api.planInstall(instance.id, [{ projectId: 'iris', projectType: 'mod', title: 'Iris Shaders' }]);
      DialogStore.getState().set({ plan: { plan, title: 'Install Iris for shaders' } });
    } catch (e) {
      toast.error("Couldn't prepare Iris", errorMessage(e));
    } finally {
      setPlanning(false);
    }
  };

  const offActive = !state || !state.enabled || !state.active;
  return (
    <div className="content-tab">
      {state?.support === 'none' && (
        <SupportNotice loader={instance.loader} planning={planning} onPlan={() => void planIris()} />
      )}
      <div className="content-toolbar">
        <span className="t-muted">{shaderToolbarText(state?.support)}</span>
        <span className="spacer" />
        <IconButton label="Open folder" onClick={() => void api.openInstanceFolder(instance.id, 'shaderpacks').catch(() => undefined)}>
          <FolderOpen />
        </IconButton>
        <Button icon={FilePlus} onClick={() => void pick()}>
          Add files
        </Button>
        <Button
          icon={Compass}
          onClick={() => NavigationStore.getState().navigate('discover', { type: 'shader', target: instance.id })}
        >
          Browse shaders
        </Button>
      </div>
      <FileDropWatcher text="Drop shader .zip files here" onDrop={(p) => void addFiles(p)} />
      {state === null ? (
        <Skeleton h={56} r={12} />
      ) : state.packs.length === 0 ? (
        <EmptyState icon={Sparkles} title="No shader packs">
          Shader packs add realistic lighting, shadows and water. Find popular ones like Complementary or BSL on
          Modrinth.
        </EmptyState>
      ) : (
        <div className="content-list" role="radiogroup">
          <ShaderChoice title="Off" sub="Standard Minecraft lighting" active={offActive} onChoose={() => void choose(null)} />
          {state.packs.map((p) => (
            <ShaderChoice
              key={p.fileName}
              title={p.title}
              sub={formatBytes(p.size)}
              active={state.enabled && state.active === p.fileName}
              onChoose={() => void choose(p.fileName)}
              onRemove={() => void remove(p.fileName)}
            />
          ))}
        </div>
      )}
    </div>
  );
}

function SupportNotice({ loader, planning, onPlan }: { loader: string; planning: boolean; onPlan: () => void }) {
  if (IRIS_LOADERS.includes(loader))
    return (
      <Notice tone="info">
        <div className="shader-notice">
          <span className="grow">
            Shader packs need the <b>Iris</b> mod (it brings <b>Sodium</b> along for performance). Quarn won't install
            rendering mods without asking.
          </span>
          <Button size="sm" variant="primary" icon={Sparkles} loading={planning} onClick={onPlan}>
            Review &amp; install Iris
          </Button>
        </div>
      </Notice>
    );
  if (loader === 'vanilla')
    return (
      <Notice tone="warning">
        Vanilla Minecraft can't load shader packs. Create a Fabric or NeoForge instance to use Iris.
      </Notice>
    );
  return (
    <Notice tone="warning">
      {`Iris isn't available for ${LoaderLabels[loader] ?? loader}. Shader packs work best on Fabric or NeoForge with Iris.`}
    </Notice>
  );
}
