import { useState } from 'react';

import { assetUrl, outsideImageUrl } from '../../../store';

export function ContentIcon({ title, iconUrl, localIcon }: { title: string; iconUrl: string | null; localIcon: string | null }) {
  const src = outsideImageUrl(iconUrl) ?? assetUrl(localIcon);
  const [failed, setFailed] = useState(false);
  if (!src || failed)
    return (
      <div className="content-icon content-icon--empty" aria-hidden="true">
        {title.charAt(0).toUpperCase()}
      </div>
    );
  return <img className="content-icon" src={src} alt="" loading="lazy" onError={() => setFailed(true)} />;
}
