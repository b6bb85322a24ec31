import { useEffect, useState } from 'react';
import { Copy, Minus, Square, X } from 'lucide-react';

import { appWindow } from '../shell';

const ignore = () => {};

export function WindowControls() {
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    let live = true;
    const read = () =>
      appWindow.isMaximized().then((m) => {
        if (live) setMaximized(m);
      }, ignore);
    read();
    const off = appWindow.onResized(read);
    return () => {
      live = false;
      off.then((stop) => stop(), ignore);
    };
  }, []);

  const label = maximized ? 'Restore' : 'Maximize';
  return (
    <div className="win-controls">
      <button type="button" className="win-btn" aria-label="Minimize" onClick={() => appWindow.minimize().catch(ignore)}>
        <Minus />
      </button>
      <button type="button" className="win-btn" aria-label={label} onClick={() => appWindow.toggleMaximize().catch(ignore)}>
        {maximized ? <Copy /> : <Square />}
      </button>
      <button type="button" className="win-btn win-btn--close" aria-label="Close" onClick={() => appWindow.close().catch(ignore)}>
        <X />
      </button>
    </div>
  );
}
