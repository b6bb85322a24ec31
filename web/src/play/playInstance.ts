import { api, DialogStore, errorMessage, InstancesStore, parseError, toast } from '../store';
import type { LaunchOptions } from '../store';

// The one way every screen starts the game. Resolves once the game process
// has started or the launch has failed; failures are shown here, never thrown.
export async function playInstance(instanceId: string, options: LaunchOptions = {}): Promise<void> {
  try {
    await api.launch(instanceId, options);
  } catch (e) {
    reportLaunchFailure(e);
    return;
  }
  await InstancesStore.getState()
    .refresh()
    .catch(() => undefined);
}

function reportLaunchFailure(error: unknown) {
  const { code, message } = parseError(error);
  if (code === 'SIGN_IN_AGAIN') {
    toast.warning('Please sign in again', message);
    DialogStore.getState().set({ signIn: true });
  } else if (message !== 'Cancelled') {
    toast.error("Couldn't launch Minecraft", message);
  }
}

export async function stopGame(instanceId: string): Promise<void> {
  try {
    await api.stop(instanceId);
  } catch (e) {
    toast.error("Couldn't stop the game", errorMessage(e));
  }
}
