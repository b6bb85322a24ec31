import { CrouchAnimation, IdleAnimation, RunningAnimation, WalkingAnimation, WaveAnimation } from 'skinview3d';
import type { PlayerAnimation } from 'skinview3d';

const MAKERS: Record<string, () => PlayerAnimation> = {
  idle: () => new IdleAnimation(),
  walk: () => new WalkingAnimation(),
  run: () => new RunningAnimation(),
  wave: () => new WaveAnimation(),
  crouch: () => new CrouchAnimation(),
};

// The animation for a name, at its speed; any other name stands still.
export function playerAnimation(name: string): PlayerAnimation | null {
  const make = MAKERS[name];
  if (!make) return null;
  const animation = make();
  animation.speed = name === 'run' ? 0.9 : 0.75;
  return animation;
}
