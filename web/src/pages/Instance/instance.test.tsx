// @vitest-environment happy-dom
import { act, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../shell', () => import('../../store/fakeShell'));

import { held } from '../../controls/domTest';
import { renderForTest, settle } from '../../controls/renderForTest';
import { calls, callsOf, replies, resetFake } from '../../store/fakeShell';
import { InstancesStore } from '../../store';
import type { ContentRow, InstanceView, JavaInstall, TrashItem } from '../../store';
import {
  classifyLogLine,
  exportFileName,
  fileLines,
  filterLogLines,
  filterMods,
  firstTab,
  instanceRecordOf,
  memoryMaximum,
  sizeDigits,
  sizeOnLeave,
  supportsQuickPlay,
} from './instanceModel';
import { ContentIcon } from './content/ContentIcon';
import { TrashDialog } from './content/TrashDialog';
import { laterSave } from './laterSave';
import { javaOptions } from './settings/JavaRuntimeField';
import { gameVersionOptions, VersionSection } from './settings/VersionSection';
import { AUTOSAVE_MS, useInstanceEdits } from './settings/useInstanceEdits';
import { WindowSizeInput } from './settings/WindowSizeInput';

function view(fields: Partial<InstanceView> = {}): InstanceView {
  return {
    id: 'a', name: 'A', icon: 'grass', gameVersion: '1.20.1', loader: 'fabric', loaderVersion: '0.15.11', createdAt: 0,
    lastPlayed: null, playTimeSecs: 0, javaPath: null, memoryMb: null, jvmPreset: 'balanced', jvmArgs: '',
    gameArgs: '', window: { custom: false, width: 854, height: 480, fullscreen: false }, gameDir: null,
    installedVersion: null, performancePreset: null, modpack: null, importedFrom: null, path: '/i/a',
    resolvedGameDir: '/i/a/.minecraft', running: false, ...fields,
  };
}

describe('supportsQuickPlay', () => {
  it.each([
    ['1.20', true], ['1.20.1', true], ['1.21.4', true], ['25w14a', true], ['26.1', true], ['1', false],
    ['1.19.4', false], ['1.19.2', false], ['24w10a', false], ['b1.7.3', false], ['', false],
  ])('%s → %s', (version, yes) => expect(supportsQuickPlay(version)).toBe(yes));
});

describe('classifyLogLine', () => {
  it.each([
    ['    at net.minecraft.Foo.bar(Foo.java:12)', 'ERROR'],
    ['\tat a.B.c(B.java:1)', 'ERROR'],
    ['[main/WARN]: x', 'WARN'],
    ['WARNING: y', 'INFO'],
    ['[Render thread/ERROR]: boom', 'ERROR'],
    ['FATAL crash', 'ERROR'],
    ['java.lang.IllegalStateException: no', 'ERROR'],
    ['ERRORS were fine', 'INFO'],
    ['what at the end', 'INFO'],
    ['[main/INFO]: Loading', 'INFO'],
  ])('%j is %s', (line, level) => expect(classifyLogLine(line)).toBe(level));
});

describe('log lines', () => {
  it('keeps the last 6000 lines of a file, LF or CR LF', () => {
    const text = Array.from({ length: 10_000 }, (_, i) => `line ${i + 1}`).join('\r\n') + '\r\n';
    const lines = fileLines(text);
    expect(lines).toHaveLength(6000);
    expect(lines[0].text).toBe('line 4001');
    expect(lines[5999].text).toBe('line 10000');
  });

  it('filters by level, then by the trimmed search', () => {
    const lines = ['[a/INFO]: Hello', '[a/WARN]: careful', '[a/ERROR]: Broken hello', 'FATAL end'].flatMap(fileLines);
    lines.push({ level: 'FATAL', text: 'live fatal', thread: 'main' });
    const texts = (level: 'all' | 'warn' | 'error', search = '') => filterLogLines(lines, level, search).map((l) => l.text);
    expect(texts('all')).toHaveLength(5);
    expect(texts('warn')).toEqual(['[a/WARN]: careful', '[a/ERROR]: Broken hello', 'FATAL end', 'live fatal']);
    expect(texts('error')).toEqual(['[a/ERROR]: Broken hello', 'FATAL end', 'live fatal']);
    expect(texts('all', '  HELLO ')).toEqual(['[a/INFO]: Hello', '[a/ERROR]: Broken hello']);
  });
});

describe('the instance page rules', () => {
  it.each([
    ['a/b:c', '1.0.0', 'a_b_c-1.0.0.mrpack'],
    ['<>:"/\\|?*', '2', '_________-2.mrpack'],
    ['Plain Pack', '1.2', 'Plain Pack-1.2.mrpack'],
  ])('exports %j as %j', (name, version, file) => expect(exportFileName(name, version)).toBe(file));

  it.each([
    [16384, 15360], [1536, 1024], [null, 8192], [8000, 6912],
  ])('the memory slider on %s MB reaches %s', (total, max) => expect(memoryMaximum(total)).toBe(max));

  it.each([
    ['vanilla', undefined, 'worlds'], ['fabric', undefined, 'mods'], ['vanilla', 'logs', 'logs'], ['fabric', 'bogus', 'mods'],
  ])('a %s instance with tab %s opens on %s', (loader, tab, first) => expect(firstTab({ loader }, tab)).toBe(first));

  it('sends the record without its view-only keys', () => {
    const record = instanceRecordOf(view());
    expect(Object.keys(record)).not.toContain('path');
    expect(Object.keys(record)).not.toContain('resolvedGameDir');
    expect(Object.keys(record)).not.toContain('running');
    expect(record.name).toBe('A');
  });

  it('filters mods on title and file name', () => {
    const row = (title: string, fileName: string) => ({ title, fileName, key: `mods/${fileName}` }) as ContentRow;
    const rows = [row('Sodium', 'sodium-0.5.jar'), row('Lithium', 'lithium.jar'), row('Iris', 'iris-sod.jar')];
    expect(filterMods(rows, ' SOD ').map((r) => r.title)).toEqual(['Sodium', 'Iris']);
    expect(filterMods(rows, '')).toHaveLength(3);
    expect(filterMods(rows, 'zzz')).toEqual([]);
  });

  it('offers a Java that no scan found, named once inspected', () => {
    const found = [{ path: '/j17/bin/java', major: 17, vendor: '', source: 'system', version: '17.0.1' } as JavaInstall];
    const labels = (path: string | null, inspected: JavaInstall | null) =>
      javaOptions(found, path, inspected).map((o) => o.label);
    expect(labels(null, null)).toEqual(['Automatic (recommended)', 'Java 17 · Unknown vendor']);
    expect(labels('/x/java', null)).toEqual(['Automatic (recommended)', 'Java 17 · Unknown vendor', 'Custom Java']);
    const inspected = { path: '/x/java', major: 21, vendor: 'Eclipse Adoptium' } as JavaInstall;
    expect(labels('/x/java', inspected)[2]).toBe('Java 21 · Eclipse Adoptium');
  });

  it('lists releases and snapshots, and the chosen version whatever its kind', () => {
    const versions = [
      { id: '1.21', kind: 'release', releaseTime: '' },
      { id: '24w10a', kind: 'snapshot', releaseTime: '' },
      { id: 'b1.7.3', kind: 'old_beta', releaseTime: '' },
      { id: 'a1.0', kind: 'old_alpha', releaseTime: '' },
    ];
    const options = gameVersionOptions(versions, 'a1.0');
    expect(options.map((o) => o.value)).toEqual(['1.21', '24w10a', 'a1.0']);
    expect(options[1].description).toBe('Snapshot');
  });
});

describe('WindowSizeInput', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  it.each([
    ['12a3', '123'], ['1234567', '12345'], ['', ''], ['abc', ''],
  ])('typing %j keeps %j', (typed, kept) => expect(sizeDigits(typed)).toBe(kept));

  it.each([
    ['123', 320, 320], ['', 320, 320], ['1920', 320, 1920], ['0', 240, 240],
  ])('leaving %j with minimum %s gives %s', (text, min, value) => expect(sizeOnLeave(text, min)).toBe(value));

  it('commits on leaving, and only a changed value', async () => {
    const commits: number[] = [];
    function Stored() {
      const [value, setValue] = useState(854);
      const commit = (v: number) => {
        commits.push(v);
        setValue(v);
      };
      return <WindowSizeInput label="Width" minimum={320} value={value} onCommit={commit} />;
    }
    const { container, unmount } = await renderForTest(<Stored />);
    const input = container.querySelector('input')!;
    const type = (text: string) =>
      act(async () => {
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
        setter.call(input, text);
        input.dispatchEvent(new Event('input', { bubbles: true }));
      });
    await act(async () => input.focus());
    await type('12a3');
    expect(input.value).toBe('123');
    await act(async () => input.blur());
    expect(input.value).toBe('320');
    expect(commits).toEqual([320]);
    await act(async () => input.focus());
    await type('854');
    await act(async () => input.blur());
    expect(commits).toEqual([320, 854]);
    await act(async () => input.focus());
    await act(async () => input.blur());
    expect(commits).toEqual([320, 854]);
    await unmount();
  });
});

describe('saving after a pause', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('sends one merged change after the last edit, or at once when the page goes', async () => {
    const sent: Record<string, unknown>[] = [];
    const save = laterSave<Record<string, unknown>>(400, async (v) => void sent.push(v), (a, b) => ({ ...a, ...b }));
    save.change({ name: 'N' });
    vi.advanceTimersByTime(300);
    save.change({ icon: 'tnt' });
    vi.advanceTimersByTime(399);
    expect(sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(sent).toEqual([{ name: 'N', icon: 'tnt' }]);

    save.change({ name: 'Late' });
    window.dispatchEvent(new Event('pagehide'));
    expect(sent).toEqual([{ name: 'N', icon: 'tnt' }, { name: 'Late' }]);
    vi.advanceTimersByTime(1000);
    expect(sent).toHaveLength(2);
  });

  it('hands waiting edits to the caller and stops their timer', () => {
    const sent: unknown[] = [];
    const save = laterSave<string[]>(350, async (v) => void sent.push(v));
    save.change(['a']);
    save.change(['b', 'a']);
    expect(save.take()).toEqual(['b', 'a']);
    vi.advanceTimersByTime(1000);
    expect(sent).toEqual([]);
    expect(save.waiting()).toBe(false);
  });
});

describe('Apply & install', () => {
  beforeEach(() => resetFake());
  afterEach(() => {
    document.body.innerHTML = '';
  });

  // The settings tab's autosave and the version section share one record.
  function Harness({ instance }: { instance: InstanceView }) {
    const { edit, edits } = useInstanceEdits(instance);
    return (
      <>
        <button type="button" id="rename" onClick={() => edit({ name: 'Typed just now' })} />
        <VersionSection instance={instance} edits={edits} />
      </>
    );
  }

  it('takes a name typed just before it into its own save', async () => {
    let stored = view({ loader: 'vanilla', loaderVersion: null });
    replies.list_instances = () => [stored];
    replies.update_instance = (a) => {
      const { instance } = a as { instance: InstanceView };
      stored = { ...stored, ...instance };
      return stored;
    };
    replies.list_game_versions = () => [
      { id: '1.20.1', kind: 'release', releaseTime: '' },
      { id: '1.21', kind: 'release', releaseTime: '' },
    ];
    replies.install_instance_cmd = () => 'task';
    await act(async () => void (await InstancesStore.getState().refresh()));
    const { container, unmount } = await renderForTest(<Harness instance={stored} />);
    await settle();
    // The typed name waits for its autosave while the version is chosen: the
    // clock stands still until Apply has taken it, however slow the machine.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      await act(async () => (container.querySelector('#rename') as HTMLButtonElement).click());
      // The version choice, as the select would make it.
      const trigger = [...container.querySelectorAll('button')].find(
        (b) => b.querySelector(':scope > .sr-only')?.textContent === 'Minecraft version',
      ) as HTMLButtonElement;
      await act(async () => trigger.click());
      const option = [...document.querySelectorAll('[role="option"]')].find((o) => o.textContent?.includes('1.21'));
      await act(async () => (option as HTMLElement).click());
      const apply = [...container.querySelectorAll('button')].find((b) => b.textContent === 'Apply & install')!;
      await act(async () => apply.click());
      await vi.waitFor(() => expect(calls.map((c) => c.cmd)).toContain('install_instance_cmd'));
      // Apply took the name from the autosave, which has nothing left to send.
      await act(async () => vi.advanceTimersByTime(AUTOSAVE_MS + 100));
    } finally {
      vi.useRealTimers();
    }
    const updates = callsOf('update_instance').map((c) => (c.args.instance as InstanceView));
    expect(updates).toHaveLength(1);
    expect(updates[0].name).toBe('Typed just now');
    expect(updates[0].gameVersion).toBe('1.21');
    expect(calls.map((c) => c.cmd)).toContain('install_instance_cmd');
    await unmount();
  });
});

describe('ContentIcon', () => {
  it.each([
    ['https://cdn.modrinth.com/data/x/icon.png', null, 'https://cdn.modrinth.com/data/x/icon.png'],
    ['javascript:alert(1)', null, null],
    ['http://cdn.modrinth.com/x.png', '/cache/icons/a.png', 'asset://localhost/%2Fcache%2Ficons%2Fa.png'],
  ])('takes the icon address %j only when it is https', async (iconUrl, localIcon, src) => {
    const { container, unmount } = await renderForTest(<ContentIcon title="Sodium" iconUrl={iconUrl} localIcon={localIcon} />);
    expect(container.querySelector('img')?.getAttribute('src') ?? null).toBe(src);
    if (!src) expect(container.textContent).toBe('S');
    await unmount();
  });
});

describe('the trash dialog', () => {
  beforeEach(() => resetFake());
  afterEach(() => {
    document.body.innerHTML = '';
  });

  const item = (title: string) =>
    ({ trashName: title, key: `mods/${title}.jar`, title, removedAt: 0, entry: null, wasEnabled: true }) as TrashItem;

  it('shows the list of its latest opening when an earlier read answers last', async () => {
    const first = held<TrashItem[]>();
    const answers = [first.promise, [item('Restored since')]];
    replies.list_trash = () => answers.shift()!;
    const dialog = (open: boolean) => <TrashDialog instanceId="a" open={open} onClose={() => {}} onRestored={() => {}} />;
    const { root, unmount } = await renderForTest(dialog(true));
    await act(async () => root.render(dialog(false)));
    await act(async () => root.render(dialog(true)));
    await settle();
    await act(async () => first.release([item('Old mod')]));
    await settle();
    expect(document.body.textContent).toContain('Restored since');
    expect(document.body.textContent).not.toContain('Old mod');
    await unmount();
  });
});
