import { Component, type ReactNode } from 'react';
import { RotateCw } from 'lucide-react';

import { Button, Notice } from '../controls';
import { PageFrame } from './PageFrame';

interface State {
  error: unknown;
}

// A page that can't load or throws while rendering would otherwise take the
// whole window with it; the title bar stays usable and a reload starts over.
export class PageBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error ?? new Error('Unknown error') };
  }

  componentDidCatch(error: unknown) {
    console.error(error);
  }

  render() {
    if (!this.state.error) return this.props.children;
    const message = this.state.error instanceof Error ? this.state.error.message : String(this.state.error);
    return (
      <PageFrame title="This page couldn't be shown">
        <Notice tone="danger">{message}</Notice>
        <div>
          <Button icon={<RotateCw />} onClick={() => location.reload()}>
            Reload
          </Button>
        </div>
      </PageFrame>
    );
  }
}
