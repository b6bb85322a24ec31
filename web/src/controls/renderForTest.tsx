import { act, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { MotionGlobalConfig } from 'motion/react';

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}

// Mounts a tree into the test document and hands back the container with a
// clean-up; for component tests under happy-dom.
export async function renderForTest(ui: ReactNode): Promise<{ container: HTMLElement; root: Root; unmount: () => Promise<void> }> {
  globalThis.IS_REACT_ACT_ENVIRONMENT = true;
  // The test DOM's animation objects reject when cancelled; end states are
  // what the tests look at.
  MotionGlobalConfig.skipAnimations = true;
  const container = document.createElement('div');
  document.body.appendChild(container);
  const root = createRoot(container);
  await act(async () => root.render(ui));
  return {
    container,
    root,
    unmount: async () => {
      await act(async () => root.unmount());
      container.remove();
    },
  };
}

export async function settle(ms = 0): Promise<void> {
  await act(async () => {
    await new Promise((r) => setTimeout(r, ms));
  });
}
