import { useEffect } from 'react';
import { motion } from 'motion/react';

import { startUpdateSchedule } from '../store';
import { PageArea } from './PageArea';
import { TopBar } from './TopBar';

export function AppShell() {
  useEffect(startUpdateSchedule, []);
  return (
    <motion.div className="app" initial={{ opacity: 0 }} animate={{ opacity: 1 }} transition={{ duration: 0.4 }}>
      <TopBar />
      <div className="app-body">
        <PageArea />
      </div>
    </motion.div>
  );
}
