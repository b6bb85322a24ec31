import { StrictMode, useCallback, useEffect, useState } from 'react';
import { AnimatePresence, MotionConfig } from 'motion/react';
import { useStore } from 'zustand';

import { SettingsStore, applyAppearance, onSystemAppearanceChange, resolveMotion, startEffects } from '../store';
import { AppShell } from './AppShell';
import { BackgroundLayer } from './BackgroundLayer';
import { BootScreen } from './BootScreen';
import { DialogsHost } from './DialogsHost';
import { installGlobalInput } from './globalInput';

function useFollowSystemAppearance() {
  useEffect(
    () =>
      onSystemAppearanceChange(() => {
        const settings = SettingsStore.getState().settings;
        if (settings) applyAppearance(settings);
      }),
    [],
  );
}

function Root() {
  const [booted, setBooted] = useState(false);
  const fullMotion = useStore(SettingsStore, (s) => !s.settings || resolveMotion(s.settings) === 'full');
  const onReady = useCallback(() => setBooted(true), []);

  useFollowSystemAppearance();
  useEffect(installGlobalInput, []);
  useEffect(startEffects, []);

  return (
    <MotionConfig reducedMotion={fullMotion ? 'never' : 'always'}>
      <BackgroundLayer />
      <AnimatePresence mode="wait">
        {booted ? <AppShell key="shell" /> : <BootScreen key="boot" onReady={onReady} />}
      </AnimatePresence>
      {booted && <DialogsHost />}
    </MotionConfig>
  );
}

export function AppRoot() {
  return (
    <StrictMode>
      <Root />
    </StrictMode>
  );
}
