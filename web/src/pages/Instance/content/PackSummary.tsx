import { Image } from 'lucide-react';

import { assetUrl, formatBytes } from '../../../store';
import type { ResourcePackRow } from '../../../store';

export function PackSummary({ pack }: { pack: ResourcePackRow }) {
  return (
    <>
      {pack.icon ? (
        <img className="content-icon content-icon--pack" src={assetUrl(pack.icon)} alt="" loading="lazy" />
      ) : (
        <div className="content-icon content-icon--pack content-icon--empty" aria-hidden="true">
          <Image />
        </div>
      )}
      <div className="grow content-text">
        <div className="content-title-row">
          <span className="content-title truncate">{pack.title}</span>
          {!pack.compatible && <span className="chip chip--warning">Made for another version</span>}
        </div>
        <div className="content-sub truncate">{pack.description || formatBytes(pack.size)}</div>
      </div>
    </>
  );
}
