// @vitest-environment happy-dom
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('../store/fakeShell'));

import { held, perTestRoot, settle } from '../controls/domTest';
import * as fake from '../store/fakeShell';
import { WindowControls } from './WindowControls';

const render = perTestRoot();

beforeEach(() => fake.resetFake());

describe('WindowControls', () => {
  it('shows the state of the latest read when an earlier one answers last', async () => {
    const first = held<boolean>();
    const answers = [first.promise, Promise.resolve(true)];
    fake.replies['shell:window_is_maximized'] = () => answers.shift()!;
    await render(<WindowControls />);
    // The window was maximised meanwhile; the read before it answers late.
    await act(async () => fake.emit('window://resized', {}));
    await settle();
    await act(async () => first.release(false));
    await settle();
    expect(document.querySelector('[aria-label="Restore"]')).not.toBeNull();
    expect(document.querySelector('[aria-label="Maximize"]')).toBeNull();
  });
});
