import type { ReactNode } from 'react';

// The scrolling page with its heading row; pages put their content inside.
export function PageFrame({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <div className="page">
      <div className="page-inner">
        <div className="page-head">
          <h1 className="t-title">{title}</h1>
        </div>
        {children}
      </div>
    </div>
  );
}
