import { Download, UploadCloud } from 'lucide-react';

import { Button } from '../../controls';
import type { SaveAction } from './useSaveFound';

export function SaveFoundButtons(props: {
  busy: SaveAction | null;
  canApply: boolean;
  onSave: (action: SaveAction) => void;
}) {
  const { busy, canApply, onSave } = props;
  return (
    <>
      <Button size="sm" icon={Download} loading={busy === 'save'} disabled={busy !== null} onClick={() => onSave('save')}>
        Save
      </Button>
      <Button
        size="sm"
        variant="primary"
        icon={UploadCloud}
        loading={busy === 'apply'}
        disabled={busy !== null || !canApply}
        onClick={() => onSave('apply')}
      >
        Save &amp; apply
      </Button>
    </>
  );
}
