// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';

vi.mock('../../shell', () => import('../../store/fakeShell'));

import { replies } from '../../store/fakeShell';
import type { InstanceView, MrSearchHit } from '../../store';
import { held, settle, perTestRoot } from '../../controls/domTest';
import { ProjectDialog } from './ProjectDialog';

const render = perTestRoot();

const instance = (id: string) =>
  ({ id, name: id, loader: 'fabric', gameVersion: '1.20.1', performancePreset: null, lastPlayed: null }) as InstanceView;

describe('a slow reply for what is no longer shown', () => {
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
