// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../store/api', () => ({
  api: { launch: vi.fn(), stop: vi.fn(), listInstances: vi.fn() },
}));

import { api } from '../store/api';
import { DialogStore, InstancesStore, ToastStore } from '../store';
import { playInstance, stopGame } from './playInstance';

const mocked = vi.mocked(api);
const toasts = () => ToastStore.getState().toasts.map(({ kind, title, body }) => ({ kind, title, body }));

beforeEach(() => {
  vi.clearAllMocks();
  ToastStore.setState({ toasts: [] });
  DialogStore.setState({ signIn: false });
  InstancesStore.setState({ instances: [], loaded: false });
  mocked.listInstances.mockResolvedValue([]);
});

describe('playInstance', () => {
  it('launches with the options and refreshes the instances once the game started', async () => {
    mocked.launch.mockResolvedValue(null);
    await playInstance('a', { world: 'New World' });
    expect(mocked.launch).toHaveBeenCalledWith('a', { world: 'New World' });
    expect(InstancesStore.getState().loaded).toBe(true);
    expect(toasts()).toEqual([]);
  });

  it.each([
    [
      'an expired sign-in asks to sign in again',
      "SIGN_IN_AGAIN: This account's sign-in expired. Remove it and sign in again.",
      [{ kind: 'warning', title: 'Please sign in again', body: "This account's sign-in expired. Remove it and sign in again." }],
      true,
    ],
    ['a cancelled launch stays silent', 'Cancelled', [], false],
    [
      'any other failure is shown',
      'Couldn\'t start Java: not found',
      [{ kind: 'error', title: "Couldn't launch Minecraft", body: "Couldn't start Java: not found" }],
      false,
    ],
    [
      'another code only shows its message',
      'NO_ACCOUNT: Sign in with a Microsoft account first.',
      [{ kind: 'error', title: "Couldn't launch Minecraft", body: 'Sign in with a Microsoft account first.' }],
      false,
    ],
  ])('%s', async (_, error, expected, signIn) => {
    mocked.launch.mockRejectedValue(error);
    await expect(playInstance('a')).resolves.toBeUndefined();
    expect(mocked.launch).toHaveBeenCalledWith('a', {});
    expect(toasts()).toEqual(expected);
    expect(DialogStore.getState().signIn).toBe(signIn);
    expect(mocked.listInstances).not.toHaveBeenCalled();
  });

  it('does not reject when the refresh after the start fails', async () => {
    mocked.launch.mockResolvedValue(null);
    mocked.listInstances.mockRejectedValue('File error: gone');
    await expect(playInstance('a')).resolves.toBeUndefined();
  });
});

describe('stopGame', () => {
  it('shows why the game could not be stopped', async () => {
    mocked.stop.mockRejectedValue("The game isn't running.");
    await stopGame('a');
    expect(mocked.stop).toHaveBeenCalledWith('a');
    expect(toasts()).toEqual([{ kind: 'error', title: "Couldn't stop the game", body: "The game isn't running." }]);
  });
});
