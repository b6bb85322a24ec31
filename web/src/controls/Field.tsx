import type { ReactNode } from 'react';

import { classNames } from './classNames';

export interface FieldProps {
  label: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  stack?: boolean;
  className?: string;
}

export function Field({ label, description, children, stack = false, className }: FieldProps) {
  return (
    <div className={classNames('field', stack && 'field--stack', className)}>
      <div className="field-text">
        <div className="field-label">{label}</div>
        {description != null && <div className="field-desc">{description}</div>}
      </div>
      <div className="field-control">{children}</div>
    </div>
  );
}
