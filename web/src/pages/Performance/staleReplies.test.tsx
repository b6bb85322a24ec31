// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';

vi.mock('../../shell', () => import('../../store/fakeShell'));

import { replies } from '../../store/fakeShell';
import type { InstanceView, MrSearchHit } from '../../store';
import { settle, useTestRoot } from '../../play/domTest';
import { ProjectDialog } from '../Discover/ProjectDialog';
import { FineTuning } from './FineTuning';

const render = useTestRoot();

// A reply the test lets through when it likes.
function held<T>() {
  let release!: (v: T) => void;
  const promise = new Promise<T>((r) => (release = r));
  return { promise, release };
}

const instance = (id: string) =>
  ({ id, name: id, loader: 'fabric', gameVersion: '1.20.1', performancePreset: null, lastPlayed: null }) as InstanceView;

describe('a slow reply for what is no longer shown', () => {
  it("leaves the next instance's options alone", async () => {
    const first = held<Record<string, string>>();
    replies.get_game_options = ({ id }) => (id === 'a' ? first.promise : { renderDistance: '20' });
    await render(<FineTuning instance={instance('a')} running={false} />);
    await render(<FineTuning instance={instance('b')} running={false} />);
    await act(async () => first.release({ renderDistance: '4' }));
    await settle();
    expect(document.body.textContent).toContain('20 chunks');
    expect(document.body.textContent).not.toContain('4 chunks');
  });

  it("never shows the previous project's body under the next one", async () => {
    const first = held<unknown>();
    replies.modrinth_project = ({ id }) =>
      id === 'A' ? first.promise : { id: 'B', body: 'Body of B', gallery: [], license: null };
    const hit = (id: string) => ({ project_id: id, slug: id, project_type: 'mod', title: id, description: '' }) as MrSearchHit;
    const props = { type: 'mod' as const, target: instance('a'), installed: () => false, onClose: () => {} };
    await render(<ProjectDialog hit={hit('A')} {...props} />);
    await render(<ProjectDialog hit={hit('B')} {...props} />);
    await act(async () => first.release({ id: 'A', body: 'Body of A', gallery: [], license: null }));
    await settle();
    expect(document.body.textContent).toContain('Body of B');
    expect(document.body.textContent).not.toContain('Body of A');
  });
});
