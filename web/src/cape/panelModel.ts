import type { CosmeticsStatus, QuarnCape } from '../store';

// What the cape panel can have chosen.
export type CapeChoice =
  | { kind: 'none' }
  | { kind: 'preset'; slug: string }
  | { kind: 'current' }
  | { kind: 'upload' };

export const sameChoice = (a: CapeChoice, b: CapeChoice) =>
  a.kind === b.kind && (a.kind !== 'preset' || a.slug === (b as { slug: string }).slug);

// What the player wears now, as a choice of the panel.
export function appliedChoice(status: CosmeticsStatus | null): CapeChoice {
  const cape = status?.cape;
  if (!cape) return { kind: 'none' };
  const preset = status.presets.find((p) => p.cape.id === cape.id);
  return preset ? { kind: 'preset', slug: preset.slug } : { kind: 'current' };
}

export function choiceText(choice: CapeChoice, status: CosmeticsStatus | null, uploadFrames: number): string {
  switch (choice.kind) {
    case 'upload':
      return `${uploadFrames > 1 ? `${uploadFrames} frames` : 'Still image'} · not applied yet`;
    case 'preset':
      return status?.presets.find((p) => p.slug === choice.slug)?.name ?? choice.slug;
    case 'current':
      return 'Your own cape';
    case 'none':
      return 'No Quarn cape';
  }
}

export function applyLabel(signedIn: boolean, changed: boolean): string {
  if (!signedIn) return 'Sign in to wear it';
  return changed ? 'Apply' : 'Applied';
}

export interface InstanceFacts {
  name: string;
  loader: string;
  gameVersion: string;
}

// The in-game line: whether the current instance shows Quarn capes.
export function inGameText(
  instance: InstanceFacts,
  cosmeticsOn: boolean,
  supported: boolean | undefined,
): { on: boolean; lead: string; name?: string } {
  if (!cosmeticsOn) return { on: false, lead: 'Turned off in Settings → Launcher.' };
  if (supported === undefined) return { on: false, lead: `Checking ${instance.name}…` };
  if (supported) return { on: true, lead: 'Shows in game in ', name: instance.name };
  const what = instance.loader === 'vanilla' ? 'vanilla' : `${instance.loader} ${instance.gameVersion}`;
  return { on: false, lead: `Quarn capes show in Fabric 26.3 instances. ${instance.name} is ${what}.` };
}

// The capes whose frames the panel loads ahead.
export function capesToPreload(status: CosmeticsStatus): QuarnCape[] {
  const capes = status.presets.map((p) => p.cape);
  if (status.cape) capes.push(status.cape);
  return capes;
}
