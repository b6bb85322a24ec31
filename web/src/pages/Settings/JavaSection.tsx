import { useState } from 'react';

import { Button, Field, Notice, Skeleton, useReply } from '../../controls';
import { api, errorMessage, toast, type JavaInstall, type Settings } from '../../store';
import { SectionTitle, SubHeading } from './parts';

const RUNTIMES = [
  { component: 'java-runtime-epsilon', major: 25, label: 'Java 25', desc: 'Minecraft 26.1 and newer' },
  { component: 'java-runtime-delta', major: 21, label: 'Java 21', desc: 'Minecraft 1.20.5 – 1.21.x' },
  { component: 'java-runtime-gamma', major: 17, label: 'Java 17', desc: 'Minecraft 1.18 – 1.20.4' },
  { component: 'jre-legacy', major: 8, label: 'Java 8', desc: 'Minecraft 1.16 and older' },
];

function FoundJava({ list }: { list: JavaInstall[] | undefined }) {
  if (list === undefined) return <Skeleton h={60} />;
  const system = list.filter((j) => j.source === 'system');
  if (system.length === 0)
    return (
      <div className="t-faint" style={{ fontSize: 'var(--fs-compact)' }}>
        No other Java installations found.
      </div>
    );
  return (
    <>
      {system.map((j) => (
        <Field
          key={j.path}
          label={`Java ${j.major} · ${j.vendor || 'Unknown'}`}
          description={<span className="t-mono selectable">{j.path}</span>}
        >
          <span className="chip">{j.version}</span>
        </Field>
      ))}
    </>
  );
}

export function JavaSection(_props: { settings: Settings }) {
  const java = useReply(() => api.listJava(), []);
  // A failed read counts as an empty list.
  const list = java.failed ? [] : java.value;
  const [installing, setInstalling] = useState<string | null>(null);
  const install = async (runtime: (typeof RUNTIMES)[number]) => {
    setInstalling(runtime.component);
    try {
      await api.installJavaRuntime(runtime.component, runtime.major);
    } catch (e) {
      toast.error(`Couldn't install ${runtime.label}`, errorMessage(e));
    } finally {
      setInstalling(null);
      void java.reload();
    }
  };
  return (
    <>
      <SectionTitle>Java</SectionTitle>
      <Notice style={{ marginBottom: 8 }}>
        Instances set to <b>Automatic</b> download the exact Java runtime Mojang specifies for their version, verified file
        by file — you normally don't need to do anything here.
      </Notice>
      <SubHeading>Mojang runtimes</SubHeading>
      {RUNTIMES.map((r) => (
        <Field key={r.component} label={r.label} description={r.desc}>
          {list?.some((j) => j.component === r.component) ? (
            <span className="chip chip--success">Installed</span>
          ) : (
            <Button size="sm" loading={installing === r.component} onClick={() => void install(r)}>
              Install
            </Button>
          )}
        </Field>
      ))}
      <SubHeading>Found on this computer</SubHeading>
      <FoundJava list={list} />
    </>
  );
}
