import { createRoot } from 'react-dom/client';

import './styles/index.css';
import * as shell from './shell';
import * as stores from './store';
import { AppRoot } from './frame/AppRoot';

declare const __QUARN_TEST_HOOKS__: boolean;

declare global {
  interface Window {
    __quarnTest?: typeof shell & {
      stores: typeof stores;
      // The cape designer's benchmark, a chunk of its own.
      capeBench: () => Promise<typeof import('./cape/benchmark')>;
    };
  }
}

// The window and browser tests drive the page through the same modules the
// UI uses, and read the stores to see what it did.
if (__QUARN_TEST_HOOKS__)
  window.__quarnTest = { ...shell, stores, capeBench: () => import('./cape/benchmark') };

createRoot(document.getElementById('root')!).render(<AppRoot />);
