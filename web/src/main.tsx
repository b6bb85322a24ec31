import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import * as shell from './shell';
import { App } from './App';

declare const __QUARN_TEST_HOOKS__: boolean;
declare global {
  interface Window {
    __quarnTest?: typeof shell;
  }
}

// The window tests drive the page through the same module the UI uses.
if (__QUARN_TEST_HOOKS__) window.__quarnTest = shell;

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
