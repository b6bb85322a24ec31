// @vitest-environment happy-dom
import { beforeEach, describe, expect, expectTypeOf, it, vi } from 'vitest';

vi.mock('../shell', () => import('./fakeShell'));

import * as s from './index';
import { resetStores } from './resetStores';

beforeEach(() => {
  resetStores();
});

describe('NavigationStore', () => {
  it('goes home from an empty history and skips repeated targets', () => {
    const nav = () => s.NavigationStore.getState();
    nav().navigate('settings', { section: 'java' });
    nav().back();
    expect(nav()).toMatchObject({ page: 'home', params: {}, history: [] });
    nav().back();
    expect(nav()).toMatchObject({ page: 'home', params: {} });
    nav().navigate('instance', { id: 'a', tab: 'mods' });
    nav().navigate('instance', { id: 'a', tab: 'mods' });
    expect(nav().history).toHaveLength(1);
    nav().navigate('instance', { id: 'a', tab: 'logs' });
    expect(nav().history).toHaveLength(2);
  });

  it('keeps the newest 20 old entries plus one', () => {
    const nav = () => s.NavigationStore.getState();
    for (let i = 0; i < 30; i++) nav().navigate('instance', { id: String(i) });
    expect(nav().history).toHaveLength(21);
    expect(nav().history[20]).toEqual({ page: 'instance', params: { id: '28' } });
    expect(nav().history[0]).toEqual({ page: 'instance', params: { id: '8' } });
  });

  // Checked by the type check, which fails where a planted mistake is let
  // through as much as where a right call is refused.
  it('takes each page only with its own parameters', () => {
    const navigate = s.NavigationStore.getState().navigate;
    expectTypeOf(navigate).toBeCallableWith('home');
    expectTypeOf(navigate).toBeCallableWith('discover');
    expectTypeOf(navigate).toBeCallableWith('discover', { type: 'shader', target: 'a' });
    expectTypeOf(navigate).toBeCallableWith('instance', { id: 'a', tab: 'logs' });
    // @ts-expect-error: no such page
    expectTypeOf(navigate).toBeCallableWith('instances', { id: 'a' });
    // @ts-expect-error: the instance page needs its instance
    expectTypeOf(navigate).toBeCallableWith('instance');
    // @ts-expect-error: no such tab
    expectTypeOf(navigate).toBeCallableWith('instance', { id: 'a', tab: 'log' });
    // @ts-expect-error: the library takes no parameter
    expectTypeOf(navigate).toBeCallableWith('library', { id: 'a' });
    // @ts-expect-error: Discover has no such parameter
    expectTypeOf(navigate).toBeCallableWith('discover', { kind: 'mod' });
    // @ts-expect-error: any page at all might be the instance page
    expectTypeOf(navigate).toBeCallableWith('home' as s.PageKey);
  });
});
