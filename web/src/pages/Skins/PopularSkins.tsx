import { useEffect, useState } from 'react';

import { classNames, Skeleton, SkinFigure } from '../../controls';
import { fillPopularCache, POPULAR_NAMES, popularSkinCache, shownPopular } from './popular';
import { SaveFoundButtons } from './SaveFoundButtons';
import type { FinderProps } from './finderProps';
import { useSaveFound } from './useSaveFound';

export function PopularSkins({ preview, onPreview, canApply, onSaved }: FinderProps) {
  const [shown, setShown] = useState(() => shownPopular(POPULAR_NAMES, popularSkinCache));
  const [loading, setLoading] = useState(() => POPULAR_NAMES.some((n) => !popularSkinCache.has(n)));
  const { busy, save } = useSaveFound(onSaved);

  useEffect(() => {
    let open = true;
    const rebuild = () => setShown(shownPopular(POPULAR_NAMES, popularSkinCache));
    fillPopularCache(POPULAR_NAMES, popularSkinCache, rebuild, () => !open).then(() => {
      if (!open) return;
      rebuild();
      setLoading(false);
    });
    return () => {
      open = false;
    };
  }, []);

  const picked = shown.find((p) => p.skin.dataUrl === preview);
  return (
    <div className="col">
      {picked ? (
        <div className="popular-actions">
          <span className="grow truncate">
            <b>{picked.name}</b>'s skin is on the model
          </span>
          <SaveFoundButtons
            busy={busy}
            canApply={canApply}
            onSave={(action) => save(`${picked.name}'s skin`, picked.skin, action)}
          />
        </div>
      ) : (
        <p className="t-faint">The current skins of well-known players. Click one to try it on.</p>
      )}
      <div className="skin-grid">
        {shown.map(({ name, skin }) => (
          <button
            key={name}
            type="button"
            className={classNames('skin-card', picked?.name === name && 'skin-card--selected')}
            aria-pressed={picked?.name === name}
            onClick={() => onPreview(skin)}
          >
            <SkinFigure src={skin.dataUrl} slim={skin.model === 'slim'} height={88} />
            <span className="skin-card-name truncate">{name}</span>
          </button>
        ))}
        {loading && [0, 1, 2].map((i) => <Skeleton key={`wait-${i}`} h={130} />)}
      </div>
    </div>
  );
}
