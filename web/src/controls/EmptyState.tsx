import type { ReactNode } from 'react';

import { renderIcon, type IconLike } from './icon';

export interface EmptyStateProps {
  icon?: IconLike;
  title: ReactNode;
  children?: ReactNode;
  action?: ReactNode;
}

export function EmptyState({ icon, title, children, action }: EmptyStateProps) {
  return (
    <div className="empty">
      {icon != null && <div className="empty-icon">{renderIcon(icon)}</div>}
      <h3>{title}</h3>
      {children != null && children !== false && <p>{children}</p>}
      {action != null && <div style={{ marginTop: 8 }}>{action}</div>}
    </div>
  );
}
