import type { CSSProperties } from 'react';

import { classNames } from './classNames';

export interface ProgressBarProps {
  value?: number | null;
  thin?: boolean;
  // What is in progress, for assistive technology.
  label?: string;
  style?: CSSProperties;
  className?: string;
}

export function ProgressBar({ value, thin = false, label, style, className }: ProgressBarProps) {
  const known = typeof value === 'number' && Number.isFinite(value);
  const v = known ? Math.min(1, Math.max(0, value)) : 0;
  return (
    <div
      className={classNames('progress', !known && 'progress--indeterminate', thin && 'progress--thin', className)}
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={known ? Math.round(v * 100) : undefined}
      style={style}
    >
      {/* A sliver stays visible at 0 so a started bar never looks empty. */}
      <div className="progress-fill" style={known ? { transform: `scaleX(${Math.max(0.005, v)})` } : undefined} />
    </div>
  );
}
