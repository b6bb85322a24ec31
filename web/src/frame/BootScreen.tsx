import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { motion } from 'motion/react';
import { Check, RotateCw, TriangleAlert, X } from 'lucide-react';

import { BrandMark, Button, ProgressBar, Spinner } from '../controls';
import { BootSteps, readyDelay, runBoot, type StepState } from './boot';
import { startDragging } from './drag';
import { carryOnAnimations, readStaticBoot } from './staticBoot';
import './boot.css';

const fresh = (): StepState[] => BootSteps.map(() => ({ status: 'pending' }));

function StepIcon({ status }: { status: StepState['status'] }) {
  switch (status) {
    case 'running':
      return <Spinner size={14} />;
    case 'done':
      return <Check />;
    case 'warn':
      return <TriangleAlert />;
    case 'error':
      return <X />;
    default:
      return <span className="boot-dot" />;
  }
}

export function BootScreen({ onReady }: { onReady: () => void }) {
  const [steps, setSteps] = useState<StepState[]>(fresh);
  const [error, setError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  // Read before the first commit replaces the page's copy of this card.
  const [staticBoot] = useState(readStaticBoot);
  const screen = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (staticBoot && screen.current) carryOnAnimations(screen.current, staticBoot);
  }, [staticBoot]);

  useEffect(() => {
    let abandoned = false;
    let readyTimer: ReturnType<typeof setTimeout> | undefined;
    const started = performance.now();
    setSteps(fresh());
    setError(null);
    runBoot({
      abandoned: () => abandoned,
      step: (i, state) => setSteps((all) => all.map((s, j) => (j === i ? state : s))),
    }).then((result) => {
      if (abandoned || !result) return;
      if (result.ok) {
        readyTimer = setTimeout(onReady, readyDelay(performance.now() - started));
      } else {
        setError(result.message);
        setSteps((all) => all.map((s) => (s.status === 'running' ? { ...s, status: 'error' } : s)));
      }
    });
    return () => {
      abandoned = true;
      clearTimeout(readyTimer);
    };
  }, [attempt, onReady]);

  const retry = useCallback(() => setAttempt((a) => a + 1), []);
  const finished = steps.filter((s) => s.status === 'done' || s.status === 'warn').length / BootSteps.length;

  return (
    <motion.div
      ref={screen}
      className="boot"
      initial={staticBoot ? false : { opacity: 0 }}
      animate={{ opacity: 1 }}
      exit={{ opacity: 0, scale: 1.03, transition: { duration: 0.35 } }}
    >
      <div className="boot-card glass" onMouseDown={startDragging}>
        <div className="boot-logo">
          <div className="boot-logo-glow" />
          <BrandMark size={76} reveal />
        </div>
        <div className="boot-title">Quarn</div>
        <div className="boot-sub">Minecraft launcher</div>
        <ProgressBar value={error ? finished : Math.max(0.02, finished)} label="Starting Quarn" />
        <ul className="boot-stages">
          {BootSteps.map((label, i) => (
            <li key={label} data-status={steps[i].status} style={steps[i].status === 'pending' ? { opacity: 0.45 } : undefined}>
              <span className="boot-stage-icon">
                <StepIcon status={steps[i].status} />
              </span>
              <span className="boot-stage-label">{label}</span>
              {steps[i].detail && <span className="boot-detail">{steps[i].detail}</span>}
            </li>
          ))}
        </ul>
        {error && (
          <div className="boot-error">
            <span>{error}</span>
            <Button size="sm" icon={<RotateCw />} onClick={retry}>
              Try again
            </Button>
          </div>
        )}
      </div>
    </motion.div>
  );
}
