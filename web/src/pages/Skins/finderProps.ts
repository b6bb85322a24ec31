import type { FoundSkin, SkinView } from '../../store';

// What the Popular and Find tabs get from the page.
export interface FinderProps {
  // The found picture on the model now, if any.
  preview: string | null;
  onPreview: (skin: FoundSkin) => void;
  canApply: boolean;
  onSaved: (skin: SkinView, apply: boolean) => Promise<void>;
}
