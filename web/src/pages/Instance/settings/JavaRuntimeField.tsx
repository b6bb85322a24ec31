import { useState } from 'react';

import { Button, Field, openFileDialog, Select, type SelectOption } from '../../../controls';
import { api, errorMessage, toast } from '../../../store';
import type { JavaInstall } from '../../../store';

const javaLabel = (j: Pick<JavaInstall, 'major' | 'vendor'>) => `Java ${j.major} · ${j.vendor || 'Unknown vendor'}`;

export function javaOptions(found: JavaInstall[], javaPath: string | null, inspected: JavaInstall | null) {
  const options: SelectOption<string>[] = [
    { value: 'auto', label: 'Automatic (recommended)', description: 'Downloads and uses the exact Java version Mojang specifies' },
    ...found.map((j) => ({
      value: j.path,
      label: javaLabel(j),
      description: j.source === 'managed' ? `Managed by Quarn (${j.version})` : j.path,
    })),
  ];
  if (javaPath && !found.some((j) => j.path === javaPath))
    options.push({
      value: javaPath,
      label: inspected && inspected.path === javaPath ? javaLabel(inspected) : 'Custom Java',
      description: javaPath,
    });
  return options;
}

export function JavaRuntimeField({
  found,
  javaPath,
  onChange,
}: {
  found: JavaInstall[];
  javaPath: string | null;
  onChange: (path: string | null) => void;
}) {
  const [inspected, setInspected] = useState<JavaInstall | null>(null);
  const browse = async () => {
    const path = await openFileDialog({ title: 'Choose a java file' });
    if (typeof path !== 'string') return;
    try {
      const java = await api.inspectJava(path);
      setInspected(java);
      onChange(java.path);
      toast.success(`Found Java ${java.major}`, java.vendor);
    } catch (e) {
      toast.error("That isn't a usable Java", errorMessage(e));
    }
  };
  return (
    <Field
      label="Java runtime"
      description="Minecraft 1.20.5+ needs Java 21, 26.x needs Java 25, older versions Java 8 or 17. Automatic always picks correctly."
    >
      <div className="settings-inline">
        <Select
          width={300}
          label="Java runtime"
          value={javaPath ?? 'auto'}
          options={javaOptions(found, javaPath, inspected)}
          onChange={(v) => onChange(v === 'auto' ? null : v)}
        />
        <Button size="sm" variant="ghost" onClick={() => void browse()}>
          Browse…
        </Button>
      </div>
    </Field>
  );
}
