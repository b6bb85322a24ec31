import { Trash2 } from 'lucide-react';

import { classNames, IconButton } from '../../../controls';

export function ShaderChoice({
  title,
  sub,
  active,
  onChoose,
  onRemove,
}: {
  title: string;
  sub: string;
  active: boolean;
  onChoose: () => void;
  onRemove?: () => void;
}) {
  return (
    <div
      className={classNames('content-row shader-row', active && 'shader-row--active')}
      role="radio"
      aria-checked={active}
      tabIndex={0}
      onClick={onChoose}
      onKeyDown={(e) => {
        if (e.key === ' ' || e.key === 'Enter') {
          e.preventDefault();
          onChoose();
        }
      }}
    >
      <span className={classNames('radio', active && 'radio--active')} aria-hidden="true" />
      <div className="grow content-text">
        <div className="content-title truncate">{title}</div>
        <div className="content-sub">{sub}</div>
      </div>
      {onRemove && (
        <IconButton
          label="Remove"
          size="sm"
          onClick={(e) => {
            e.stopPropagation();
            onRemove();
          }}
        >
          <Trash2 />
        </IconButton>
      )}
    </div>
  );
}
