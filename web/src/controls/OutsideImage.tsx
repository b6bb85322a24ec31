import { useState, type ComponentPropsWithoutRef, type ReactNode } from 'react';

import { outsideImageUrl } from '../store';

export interface OutsideImageProps extends Omit<ComponentPropsWithoutRef<'img'>, 'src'> {
  // An address on the web; anything but https shows the fallback.
  src: string | null | undefined;
  // What stands in its place while there is no picture (none by default).
  fallback?: ReactNode;
}

// A picture from outside. One that can't be had (no address, a failed
// load) shows the fallback, never the engine's broken-picture mark.
export function OutsideImage({ fallback = null, onError, ...picture }: OutsideImageProps) {
  const url = outsideImageUrl(picture.src);
  const [failed, setFailed] = useState<string | null>(null);
  if (!url || failed === url) return <>{fallback}</>;
  return (
    <img
      {...picture}
      src={url}
      onError={(e) => {
        setFailed(url);
        onError?.(e);
      }}
    />
  );
}
