import type { CSSProperties, ReactNode } from 'react';
import { CircleCheck, CircleX, Info, TriangleAlert } from 'lucide-react';

import { classNames } from './classNames';

export type NoticeTone = 'info' | 'warning' | 'danger' | 'success';

const icons = { info: Info, warning: TriangleAlert, danger: CircleX, success: CircleCheck };

export interface NoticeProps {
  tone?: NoticeTone;
  children?: ReactNode;
  style?: CSSProperties;
  className?: string;
}

export function Notice({ tone = 'info', children, style, className }: NoticeProps) {
  const Icon = icons[tone] ?? Info;
  return (
    <div className={classNames('notice', tone !== 'info' && `notice--${tone}`, className)} style={style}>
      <Icon aria-hidden="true" />
      <div className="notice-body">{children}</div>
    </div>
  );
}
