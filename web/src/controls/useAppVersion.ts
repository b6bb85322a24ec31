import { useEffect, useState } from 'react';

import { appVersion } from '../shell';

// The running version, asked of the shell once per mount; null until known,
// and for good when the shell can't say.
export function useAppVersion(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    appVersion().then(
      (v) => live && setVersion(v),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return version;
}
