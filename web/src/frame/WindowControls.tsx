import { useEffect, useState } from 'react';
import { Copy, Minus, Square, X } from 'lucide-react';

import { useReply } from '../controls';
import { appWindow } from '../shell';

const ignore = () => {};

export function WindowControls() {
  const [maximized, setMaximized] = useState(false);

  const { reload } = useReply(() => appWindow.isMaximized(), [], { onReply: setMaximized });
  useEffect(() => {
    const off = appWindow.onResized(() => void reload());
    return () => {
      off.then((stop) => stop(), ignore);
    };
  }, [reload]);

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
