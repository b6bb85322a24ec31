// @vitest-environment happy-dom
import { act, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { Button } from './Button';
import { ConfirmDialog } from './ConfirmDialog';
import { Modal } from './Modal';
import { ProgressBar } from './ProgressBar';
import { renderForTest, settle } from './renderForTest';
import { Select } from './Select';
import { ToastViewport } from './ToastViewport';
import { ToastStore } from '../store';

afterEach(() => {
  document.body.innerHTML = '';
});

const key = (el: Element, k: string) =>
  act(async () => {
    el.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
  });

describe('Button and ProgressBar', () => {
  it('adds modifier classes only away from the defaults', async () => {
    const { container } = await renderForTest(
      <>
        <Button>Plain</Button>
        <Button variant="primary" size="lg" loading>
          Go
        </Button>
      </>,
    );
    const [plain, busy] = container.querySelectorAll('button');
    expect(plain.className).toBe('btn');
    expect(busy.className).toBe('btn btn--primary btn--lg');
    expect(busy.disabled).toBe(true);
    expect(busy.getAttribute('aria-busy')).toBe('true');
    expect(busy.querySelector('.btn-spinner')).not.toBeNull();
  });

  it('keeps a sliver at 0 and drops the value when indeterminate', async () => {
    const { container } = await renderForTest(
      <>
        <ProgressBar value={0} />
        <ProgressBar />
      </>,
    );
    const [zero, unknown] = container.querySelectorAll<HTMLElement>('[role="progressbar"]');
    expect(zero.getAttribute('aria-valuenow')).toBe('0');
    expect(zero.querySelector<HTMLElement>('.progress-fill')!.style.transform).toBe('scaleX(0.005)');
    expect(unknown.className).toContain('progress--indeterminate');
    expect(unknown.hasAttribute('aria-valuenow')).toBe(false);
  });
});

describe('Modal', () => {
  it('ignores Escape and scrim presses when not dismissable, and shows no close button', async () => {
    const onClose = vi.fn();
    await renderForTest(
      <Modal open onClose={onClose} title="Busy" dismissable={false}>
        <p>Working</p>
      </Modal>,
    );
    expect(document.querySelector('[data-modal-close]')).toBeNull();
    await key(document.body, 'Escape');
    await act(async () => {
      document.querySelector('.modal-scrim')!.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    });
    expect(onClose).not.toHaveBeenCalled();
  });

  it('closes on Escape and on the scrim, but not on a press inside', async () => {
    const onClose = vi.fn();
    await renderForTest(
      <Modal open onClose={onClose} title="Hello">
        <p>Body</p>
      </Modal>,
    );
    await act(async () => {
      document.querySelector('.modal-body')!.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    });
    expect(onClose).not.toHaveBeenCalled();
    await key(document.body, 'Escape');
    expect(onClose).toHaveBeenCalledTimes(1);
    await act(async () => {
      document.querySelector('.modal-scrim')!.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    });
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('lets Escape close a list opened inside it before the dialog itself', async () => {
    const onClose = vi.fn();
    await renderForTest(
      <Modal open onClose={onClose} title="Pick">
        <Select value="a" options={[{ value: 'a', label: 'A' }]} onChange={() => {}} />
      </Modal>,
    );
    const trigger = document.querySelector<HTMLButtonElement>('.select-trigger')!;
    await act(async () => trigger.click());
    expect(trigger.getAttribute('aria-expanded')).toBe('true');
    await key(trigger, 'Escape');
    expect(trigger.getAttribute('aria-expanded')).toBe('false');
    expect(onClose).not.toHaveBeenCalled();
    await key(document.body, 'Escape');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('focuses Cancel, the first button after the close button, in a confirm dialog', async () => {
    await renderForTest(
      <ConfirmDialog open title="Delete?" danger onConfirm={() => {}} onClose={() => {}} confirmLabel="Delete" />,
    );
    await settle(120);
    expect(document.activeElement?.textContent).toBe('Cancel');
    expect(document.querySelector('.modal-foot .btn--danger')?.textContent).toBe('Delete');
    expect(document.querySelector('.modal-icon--danger')).toBeNull(); // no icon given
  });
});

describe('Select', () => {
  const options = [
    { value: 'fabric', label: 'Fabric' },
    { value: 'forge', label: 'Forge', disabled: true },
    { value: 'quilt', label: 'Quilt' },
  ];

  function Harness({ onChange, searchable }: { onChange: (v: string) => void; searchable?: boolean }) {
    const [value, setValue] = useState<string>('fabric');
    return (
      <Select
        value={value}
        options={options}
        searchable={searchable}
        label="Loader"
        onChange={(v) => {
          setValue(v);
          onChange(v);
        }}
      />
    );
  }

  it('opens with the keyboard, skips nothing when moving, refuses disabled picks and picks with Enter', async () => {
    const onChange = vi.fn();
    const { container } = await renderForTest(<Harness onChange={onChange} />);
    const trigger = container.querySelector<HTMLButtonElement>('.select-trigger')!;
    await key(trigger, 'ArrowDown');
    expect(trigger.getAttribute('aria-expanded')).toBe('true');
    const active = () => document.querySelector('[role="option"][data-active="true"]')?.textContent;
    expect(active()).toBe('Fabric');
    await key(trigger, 'ArrowDown');
    expect(active()).toBe('Forge');
    await key(trigger, 'Enter');
    expect(onChange).not.toHaveBeenCalled();
    await key(trigger, 'ArrowDown');
    await key(trigger, 'ArrowDown');
    expect(active()).toBe('Quilt');
    await key(trigger, 'Enter');
    expect(onChange).toHaveBeenCalledWith('quilt');
    expect(trigger.getAttribute('aria-expanded')).toBe('false');
    expect(trigger.textContent).toContain('Quilt');
  });

  it('filters by label and shows "No matches" where Enter does nothing', async () => {
    const onChange = vi.fn();
    const { container } = await renderForTest(<Harness onChange={onChange} searchable />);
    const trigger = container.querySelector<HTMLButtonElement>('.select-trigger')!;
    await act(async () => trigger.click());
    const input = document.querySelector<HTMLInputElement>('.popover input')!;
    expect(input.placeholder).toBe('Filter');
    const type = (text: string) =>
      act(async () => {
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
        setter.call(input, text);
        input.dispatchEvent(new Event('input', { bubbles: true }));
      });
    await type('  QUI ');
    expect([...document.querySelectorAll('[role="option"]')].map((o) => o.textContent)).toEqual(['Quilt']);
    await type('zzz');
    expect(document.querySelector('.menu-label')?.textContent).toBe('No matches');
    await key(input, 'Enter');
    expect(onChange).not.toHaveBeenCalled();
  });
});

describe('ToastViewport', () => {
  it('runs an action without the click also reaching the toast, and dismisses on a toast click', async () => {
    const run = vi.fn();
    const dismiss = vi.spyOn(ToastStore.getState(), 'dismiss');
    ToastStore.setState({
      toasts: [
        { id: 1, kind: 'error', title: "Couldn't launch", body: 'Java not found.', action: { label: 'Retry', run } },
        { id: 2, kind: 'success', title: 'Installed' },
      ],
    });
    await renderForTest(<ToastViewport />);
    const toasts = document.querySelectorAll('.toast');
    expect([...toasts].map((t) => t.className)).toEqual(['toast glass toast--error', 'toast glass toast--success']);
    await act(async () => document.querySelector<HTMLButtonElement>('.toast-action')!.click());
    expect(run).toHaveBeenCalledTimes(1);
    expect(dismiss.mock.calls).toEqual([[1]]);
    await act(async () => (toasts[1] as HTMLElement).click());
    expect(dismiss.mock.calls).toEqual([[1], [2]]);
    ToastStore.setState({ toasts: [] });
  });
});
