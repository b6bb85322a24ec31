// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';

vi.mock('../../shell', () => import('../../store/fakeShell'));

import { click, held, perTestRoot, settle } from '../../controls/domTest';
import type { ServerEntry } from '../../store';
import { replies } from '../../store/fakeShell';
import { ServersPage } from './Servers';

const render = perTestRoot();

const own = (id: string, hidden: boolean): ServerEntry => ({
  id,
  name: `Server ${id}`,
  address: `${id}.example.com`,
  category: null,
  description: null,
  featured: false,
  hidden,
});

const hiddenNames = () => [...document.querySelectorAll('.hidden-row strong')].map((e) => e.textContent);

describe('a slow list of servers', () => {
  it('never replaces the list of a later reload', async () => {
    const slow = held<ServerEntry[]>();
    const lists = [
      Promise.resolve([own('a', true), own('b', true)]),
      slow.promise,
      Promise.resolve([own('a', false), own('b', false)]),
    ];
    replies.list_servers = () => lists.shift()!;
    replies.set_server_hidden = () => null;
    replies.ping_server = () => new Promise(() => {});

    await render(<ServersPage />);
    await click(document.querySelector('.servers-hidden-toggle'));
    expect(hiddenNames()).toEqual(['Server a', 'Server b']);
    const showAgain = () => [...document.querySelectorAll<HTMLButtonElement>('.hidden-row button')];
    // Shown again one after the other: the first reload's list is slower
    // than the second's.
    await click(showAgain()[0]);
    await click(showAgain()[1]);
    expect(document.querySelector('.servers-hidden')).toBeNull();

    await act(async () => slow.release([own('a', false), own('b', true)]));
    await settle();
    expect(document.querySelector('.servers-hidden')).toBeNull();
  });
});
