// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('../store/fakeShell'));

import { calls, replies } from '../store/fakeShell';
import { InstancesStore, NavigationStore } from '../store';
import type { GameExited } from '../store';
import { CrashDialog } from './CrashDialog';
import { click, perTestRoot } from '../controls/domTest';

const render = perTestRoot();

const buttons = () => [...document.body.querySelectorAll('.modal-foot button')].map((b) => b.textContent?.trim());
const button = (label: string) =>
  [...document.body.querySelectorAll<HTMLButtonElement>('.modal-foot button')].find((b) => b.textContent?.trim() === label)!;

const exit = (fields: Partial<GameExited>): GameExited => ({
  instanceId: 'alpha', code: 1, crashed: true, killed: false, crashReport: null, tail: [], playedSecs: 45, ...fields,
});

async function show(payload: GameExited) {
  const onClose = vi.fn();
  await render(<CrashDialog open exit={payload} onClose={onClose} />);
  return onClose;
}

beforeEach(() => {
  InstancesStore.setState({ instances: [{ id: 'alpha', name: 'Alpha' } as never] });
});

describe('CrashDialog', () => {
  it('shows the head of the report with its hints, and retries a plain launch', async () => {
    const report = ['---- Minecraft Crash Report ----', 'java.lang.OutOfMemoryError: Java heap space']
      .concat(Array.from({ length: 80 }, (_, i) => `\tat frame ${i}`))
      .join('\n');
    replies.read_crash_report = () => report;
    replies.launch_instance = () => null;
    replies.list_instances = () => [];
    const onClose = await show(exit({ crashReport: '/data/instances/alpha/minecraft/crash-reports/crash.txt' }));

    expect(calls.find((c) => c.cmd === 'read_crash_report')?.args).toEqual({
      path: '/data/instances/alpha/minecraft/crash-reports/crash.txt',
    });
    expect(document.querySelector('.modal h2')?.textContent).toBe('Alpha crashed');
    expect(document.querySelector('.modal-head p')?.textContent).toBe('Exit code 1 after 45s.');
    expect(document.querySelectorAll('.notice')).toHaveLength(1);
    expect(document.querySelector('.crash-log')?.textContent?.split('\n')).toHaveLength(40);
    expect(buttons()).toEqual(['Crash reports folder', 'Copy', 'View logs', 'Try again']);

    await click(button('Try again'));
    expect(onClose).toHaveBeenCalled();
    expect(calls.find((c) => c.cmd === 'launch_instance')?.args).toEqual({ id: 'alpha', options: {} });
  });

  it('says when the game wrote nothing and offers no reports folder', async () => {
    await show(exit({ instanceId: 'gone', code: null }));
    expect(document.querySelector('.modal h2')?.textContent).toBe('Minecraft crashed');
    expect(document.querySelector('.modal-head p')?.textContent).toBe('Exit code unknown after 45s.');
    expect(document.querySelector('.crash-log')?.textContent).toBe('The game closed without writing any output.');
    expect(buttons()).toEqual(['Copy', 'View logs', 'Try again']);
  });

  it('falls back to the output tail when the report is unreadable, and opens the logs', async () => {
    replies.read_crash_report = () => {
      throw 'Invalid crash report path';
    };
    const onClose = await show(exit({ crashReport: '/elsewhere/x.txt', tail: ['GLFW error 65542', 'bye'] }));
    expect(document.querySelector('.crash-log')?.textContent).toBe('GLFW error 65542\nbye');
    expect(document.querySelector('.notice')?.textContent).toContain('OpenGL');

    await click(button('View logs'));
    expect(onClose).toHaveBeenCalled();
    expect(NavigationStore.getState()).toMatchObject({ page: 'instance', params: { id: 'alpha', tab: 'logs' } });
  });
});
