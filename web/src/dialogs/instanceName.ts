import { LoaderLabels } from '../store';
import type { DialogLoader } from './loaderChoices';

export function defaultInstanceName(loader: DialogLoader, gameVersion: string | null): string {
  if (!gameVersion) return '';
  return loader === 'vanilla' ? `Minecraft ${gameVersion}` : `${LoaderLabels[loader]} ${gameVersion}`;
}

export function chosenInstanceName(edited: boolean, text: string, fallback: string): string {
  const trimmed = text.trim();
  return edited && trimmed !== '' ? trimmed : fallback;
}
