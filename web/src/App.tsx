import { useEffect, useState, type MouseEvent } from 'react';

import { appWindow } from './shell';

// The frame until the pages arrive: a title bar to drag the window by and
// its three controls.
export function App() {
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    const read = () => appWindow.isMaximized().then(setMaximized, () => {});
    read();
    const off = appWindow.onResized(read);
    return () => {
      off.then((stop) => stop());
    };
  }, []);

  const drag = (e: MouseEvent) => {
    if (e.button === 0 && e.target === e.currentTarget) appWindow.startDragging().catch(() => {});
  };

  return (
    <div style={{ color: '#e8e9f0', font: '14px system-ui, sans-serif', height: '100vh' }}>
      <header
        onMouseDown={drag}
        onDoubleClick={() => appWindow.toggleMaximize().catch(() => {})}
        style={{ display: 'flex', alignItems: 'center', height: 40, padding: '0 8px 0 16px', gap: 4 }}
      >
        <span style={{ flex: 1, pointerEvents: 'none', fontWeight: 600 }}>Quarn</span>
        <button onClick={() => appWindow.minimize().catch(() => {})}>Minimize</button>
        <button onClick={() => appWindow.toggleMaximize().catch(() => {})}>
          {maximized ? 'Restore' : 'Maximize'}
        </button>
        <button onClick={() => appWindow.close().catch(() => {})}>Close</button>
      </header>
    </div>
  );
}
