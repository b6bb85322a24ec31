// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';

vi.mock('../../shell', () => import('../../store/fakeShell'));

import { replies } from '../../store/fakeShell';
import type { InstanceView } from '../../store';
import { held, settle, perTestRoot } from '../../controls/domTest';
import { FineTuning } from './FineTuning';

const render = perTestRoot();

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
});
