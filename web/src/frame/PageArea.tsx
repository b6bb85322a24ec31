import { Suspense } from 'react';
import { AnimatePresence, motion } from 'motion/react';
import { useStore } from 'zustand';

import { Spinner } from '../controls';
import { NavigationStore, type Route } from '../store';
import { PageBoundary } from './PageBoundary';
import { pageElement, pageKeyOf } from './pages';

// Stands in for the page area's own flex child so each page scrolls inside.
const pageBox = { display: 'flex', flexDirection: 'column', flex: '1 1 auto', minHeight: 0 } as const;
const enter = { opacity: 1, y: 0, scale: 1 };
const spring = { type: 'spring', stiffness: 380, damping: 36, mass: 0.8 } as const;
const leave = { opacity: 0, y: -6, transition: { duration: 0.12 } };

function PageLoading() {
  return (
    <div className="page" style={{ display: 'grid', placeItems: 'center' }}>
      <Spinner />
    </div>
  );
}

// Exactly one page at a time: the old one leaves before the new one enters.
export function PageArea() {
  // The whole state, which changes only with the page or its parameters.
  const route: Route = useStore(NavigationStore, (s) => s);
  const key = pageKeyOf(route);
  return (
    <main className="main">
      <AnimatePresence mode="wait" initial={false}>
        <motion.div
          key={key}
          data-page={key}
          style={pageBox}
          initial={{ opacity: 0, y: 12, scale: 0.995 }}
          animate={enter}
          exit={leave}
          transition={spring}
        >
          <PageBoundary>
            <Suspense fallback={<PageLoading />}>
              {pageElement(route)}
            </Suspense>
          </PageBoundary>
        </motion.div>
      </AnimatePresence>
    </main>
  );
}
