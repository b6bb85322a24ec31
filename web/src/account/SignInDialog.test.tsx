// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('../store/fakeShell'));

import { renderForTest } from '../controls/renderForTest';
import * as fake from '../store/fakeShell';
import { SignInDialog } from './SignInDialog';

const code = { userCode: 'ABCD-1234', verificationUri: 'https://microsoft.com/link', expiresIn: 3 };

const tick = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
const text = () => document.body.textContent ?? '';

async function show(open: boolean, onClose = () => {}) {
  return renderForTest(<SignInDialog open={open} onClose={onClose} />);
}

beforeEach(() => {
  vi.useFakeTimers();
  fake.resetFake();
  fake.replies.begin_sign_in = () => code;
  fake.replies.cancel_sign_in = () => null;
});
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('SignInDialog', () => {
  it('shows the code and counts down to 0:00, no further', async () => {
    await show(true);
    await tick(0);
    expect(document.querySelector('.device-code')?.textContent).toBe('ABCD-1234');
    expect(text()).toContain('code expires in 0:03');
    await tick(2000);
    expect(text()).toContain('code expires in 0:01');
    await tick(5000);
    expect(text()).toContain('code expires in 0:00');
  });

  it('shows a failure to start with Try again, which asks anew', async () => {
    fake.replies.begin_sign_in = () => {
      throw 'Microsoft refused the sign-in request (400). Check the client ID in Settings → Accounts.';
    };
    await show(true);
    await tick(0);
    expect(document.querySelector('.notice--danger')?.textContent).toContain('Microsoft refused the sign-in request (400).');

    fake.replies.begin_sign_in = () => code;
    const retry = [...document.querySelectorAll('button')].find((b) => b.textContent === 'Try again')!;
    await act(async () => retry.click());
    await tick(0);
    expect(fake.callsOf('begin_sign_in')).toHaveLength(2);
    expect(document.querySelector('.device-code')).not.toBeNull();
  });

  it('drops the code when the native side reports a failure', async () => {
    await show(true);
    await tick(0);
    await act(async () => fake.emit('auth://error', 'The sign-in code expired. Start again.'));
    expect(document.querySelector('.device-code')).toBeNull();
    expect(text()).toContain('The sign-in code expired. Start again.');
  });

  it('cancels the pending sign-in when the player closes it, and asks for a new code on reopening', async () => {
    const onClose = vi.fn();
    const view = await show(true, onClose);
    await tick(0);
    const close = document.querySelector<HTMLButtonElement>('[data-modal-close]')!;
    await act(async () => close.click());
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(fake.callsOf('cancel_sign_in')).toHaveLength(1);

    await act(async () => view.root.render(<SignInDialog open={false} onClose={onClose} />));
    await act(async () => view.root.render(<SignInDialog open onClose={onClose} />));
    await tick(0);
    expect(fake.callsOf('begin_sign_in')).toHaveLength(2);
  });
});
