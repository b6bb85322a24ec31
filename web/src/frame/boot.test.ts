// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('../store/fakeShell'));

import * as fake from '../store/fakeShell';
import * as s from '../store';
import { resetStores } from '../store/resetStores';
import * as boot from './boot';
import type { StepState } from './boot';

async function run(): Promise<{ steps: StepState[]; result: Awaited<ReturnType<typeof boot.runBoot>> }> {
  const steps: StepState[] = [];
  const result = await boot.runBoot({ abandoned: () => false, step: (i, st) => (steps[i] = st) });
  return { steps, result };
}

beforeEach(() => {
  resetStores();
  fake.replies.get_settings = () => fake.sampleSettings();
  fake.replies.running_instances = () => [];
  fake.replies.list_tasks = () => [];
  fake.replies.list_accounts = () => [fake.sampleAccount()];
  fake.replies.check_active_account = () => fake.sampleAccount();
  fake.replies.list_instances = () => [fake.sampleInstance({ id: 'a' })];
  fake.replies.latest_release = () => '1.21.4';
});
afterEach(() => vi.useRealTimers());

describe('boot', () => {
  it('runs the four steps and reports each', async () => {
    const { steps, result } = await run();
    expect(result).toEqual({ ok: true });
    expect(steps).toEqual([
      { status: 'done' },
      { status: 'done', detail: 'Signed in as Alex' },
      { status: 'done', detail: '1 instance ready' },
      { status: 'done', detail: 'Latest release: 1.21.4' },
    ]);
    expect(fake.calls.map((c) => c.cmd)).toEqual(
      expect.arrayContaining(['get_settings', 'running_instances', 'list_tasks', 'list_accounts', 'check_active_account', 'list_instances', 'latest_release']),
    );
  });

  it('only warns for the account and the version list', async () => {
    fake.replies.check_active_account = () => null;
    fake.replies.list_instances = () => [];
    delete fake.replies.latest_release;
    const { steps, result } = await run();
    expect(result).toEqual({ ok: true });
    expect(steps.slice(1)).toEqual([
      { status: 'warn', detail: 'Not signed in — you can sign in later' },
      { status: 'done', detail: 'No instances yet' },
      { status: 'warn', detail: 'Offline — using cached data' },
    ]);
  });

  it('shows the message of an account refresh failure without its code', async () => {
    fake.replies.check_active_account = () => {
      throw "SIGN_IN_AGAIN: This account's sign-in expired. Remove it and sign in again.";
    };
    const { steps } = await run();
    expect(steps[1]).toEqual({ status: 'warn', detail: "This account's sign-in expired. Remove it and sign in again." });
  });

  it('stops when the instance list fails, and a retry goes through', async () => {
    fake.replies.list_instances = () => {
      throw 'File error: Permission denied';
    };
    const first = await run();
    expect(first.result).toEqual({ ok: false, message: 'File error: Permission denied' });
    expect(first.steps[2]).toEqual({ status: 'error' });
    expect(first.steps[3]).toBeUndefined();

    fake.replies.list_instances = () => [fake.sampleInstance({ id: 'a' }), fake.sampleInstance({ id: 'b' })];
    const second = await run();
    expect(second.result).toEqual({ ok: true });
    expect(second.steps[2]).toEqual({ status: 'done', detail: '2 instances ready' });
  });

  it.each([
    ['library', 'library'],
    ['settings', 'settings'],
    ['memories', 'home'],
    ['nowhere', 'home'],
  ])('a start page of %s opens %s without a history entry', async (startupPage, page) => {
    fake.replies.get_settings = () => fake.sampleSettings({ startupPage });
    await run();
    expect(s.NavigationStore.getState()).toMatchObject({ page, params: {}, history: [] });
  });

  it('stops quietly once abandoned', async () => {
    const steps: StepState[] = [];
    let gone = false;
    fake.replies.get_settings = () => {
      gone = true;
      return fake.sampleSettings({ startupPage: 'library' });
    };
    const result = await boot.runBoot({ abandoned: () => gone, step: (i, st) => (steps[i] = st) });
    expect(result).toBeNull();
    expect(steps).toEqual([{ status: 'running' }]);
    expect(s.NavigationStore.getState().page).toBe('home');
  });

  it.each([
    [100, 1050],
    [900, 250],
    [2000, 250],
  ])('after %i ms the screen stays %i ms more', (elapsed, wait) => {
    expect(boot.readyDelay(elapsed)).toBe(wait);
  });
});
