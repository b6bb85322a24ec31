import { Check, Ellipsis, Flame, Pencil, Search, Shirt, Trash2, Upload, UploadCloud } from 'lucide-react';

import { Button, classNames, EmptyState, IconButton, Menu, Segmented, Skeleton, SkinFigure } from '../../controls';
import type { SkinView } from '../../store';
import type { FinderProps } from './finderProps';
import { FindSkins } from './FindSkins';
import { PopularSkins } from './PopularSkins';

export type LibraryTab = 'library' | 'popular' | 'find';

export interface SkinLibraryPanelProps extends FinderProps {
  tab: LibraryTab;
  onTab: (tab: LibraryTab) => void;
  skins: SkinView[] | null;
  shownId: string | null | undefined;
  appliedId: string | null;
  busy: string | null;
  onShow: (skin: SkinView) => void;
  onApply: (skin: SkinView) => void;
  onEdit: (skin: SkinView) => void;
  onDelete: (skin: SkinView) => void;
  onAdd: () => void;
}

const HEADS = {
  library: { icon: Shirt, title: 'Library' },
  popular: { icon: Flame, title: 'Popular skins' },
  find: { icon: Search, title: 'Find skins' },
} as const;

export function SkinLibraryPanel(props: SkinLibraryPanelProps) {
  const { tab, skins } = props;
  const Icon = HEADS[tab].icon;
  return (
    <section className="glass panel skin-library">
      <div className="panel-head">
        <Icon />
        <h2>{HEADS[tab].title}</h2>
        {tab === 'library' && skins && <span className="t-faint">{skins.length} saved</span>}
        <span className="spacer" />
        <Segmented
          size="sm"
          value={tab}
          onChange={props.onTab}
          options={[
            { value: 'library', label: 'Library' },
            { value: 'popular', label: 'Popular' },
            { value: 'find', label: 'Find' },
          ]}
        />
      </div>
      {tab === 'popular' ? (
        <PopularSkins {...props} />
      ) : tab === 'find' ? (
        <FindSkins {...props} />
      ) : (
        <LibraryGrid {...props} />
      )}
    </section>
  );
}

function LibraryGrid({ skins, shownId, appliedId, busy, canApply, onShow, onApply, onEdit, onDelete, onAdd }: SkinLibraryPanelProps) {
  if (!skins)
    return (
      <div className="skin-grid">
        {[0, 1, 2].map((i) => (
          <Skeleton key={i} h={150} />
        ))}
      </div>
    );
  if (skins.length === 0)
    return (
      <EmptyState
        icon={Shirt}
        title="No saved skins"
        action={
          <Button icon={Upload} onClick={onAdd}>
            Add a PNG skin
          </Button>
        }
      >
        Add 64×64 or 64×32 skin files to preview them in 3D and switch between them quickly.
      </EmptyState>
    );
  return (
    <div className="skin-grid">
      {skins.map((skin) => {
        const shown = shownId === skin.id;
        const applied = appliedId === skin.id;
        return (
          <div
            key={skin.id}
            role="button"
            tabIndex={0}
            className={classNames('skin-card', shown && 'skin-card--selected')}
            aria-pressed={shown}
            data-skin-id={skin.id}
            onClick={() => onShow(skin)}
            onKeyDown={(e) => {
              if (e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ')) {
                e.preventDefault();
                onShow(skin);
              }
            }}
          >
            {applied && (
              <span className="skin-applied" data-tip="On your account" aria-label="On your account">
                <Check />
              </span>
            )}
            <SkinFigure src={skin.dataUrl} slim={skin.model === 'slim'} height={88} />
            <span className="skin-card-name truncate">{skin.name}</span>
            <div className="row skin-card-actions" onClick={(e) => e.stopPropagation()}>
              <Button
                size="sm"
                variant={shown && !applied ? 'primary' : 'default'}
                icon={applied ? Check : UploadCloud}
                loading={busy === skin.id}
                disabled={!canApply || applied}
                onClick={() => onApply(skin)}
              >
                {applied ? 'Applied' : 'Apply'}
              </Button>
              <Menu
                items={[
                  { label: 'Rename / arm style', icon: Pencil, onSelect: () => onEdit(skin) },
                  { label: 'Delete', icon: Trash2, danger: true, onSelect: () => onDelete(skin) },
                ]}
                trigger={({ ref, onClick, open }) => (
                  <IconButton ref={ref} size="sm" label="More" aria-expanded={open} onClick={onClick}>
                    <Ellipsis />
                  </IconButton>
                )}
              />
            </div>
          </div>
        );
      })}
    </div>
  );
}
