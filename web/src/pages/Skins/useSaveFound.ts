import { useState } from 'react';

import { api, errorMessage, toast } from '../../store';
import type { FoundSkin } from '../../store';
import type { FinderProps } from './finderProps';

export type SaveAction = 'save' | 'apply';

// Saving a found skin to the library, with or without applying it; one
// action at a time.
export function useSaveFound(onSaved: FinderProps['onSaved']) {
  const [busy, setBusy] = useState<SaveAction | null>(null);
  const save = async (name: string, skin: FoundSkin, action: SaveAction): Promise<boolean> => {
    setBusy(action);
    try {
      const saved = await api.saveFoundSkin(name, skin.model, skin.dataUrl);
      await onSaved(saved, action === 'apply');
      return true;
    } catch (e) {
      toast.error("Couldn't save the skin", errorMessage(e));
      return false;
    } finally {
      setBusy(null);
    }
  };
  return { busy, save };
}
