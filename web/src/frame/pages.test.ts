import type { ComponentProps } from 'react';
import { expectTypeOf, it } from 'vitest';

import type { PageKey, PageParams } from '../store';
import type { Pages } from './pages';

// Checked by the type check: a page taken as any component, or one whose
// props are not its parameters, fails it.
it('gives each page component its own parameters', () => {
  expectTypeOf<{ [K in PageKey]: ComponentProps<(typeof Pages)[K]> }>().toEqualTypeOf<PageParams>();
});
