import { motion } from 'motion/react';
import { RotateCw } from 'lucide-react';

import { classNames, IconButton, Segmented, Select, Slider } from '../../controls';
import { SkinViewer3D, type ViewerCape } from '../../skin3d';

export interface StageState {
  view: string;
  viewNonce: number;
  animation: string;
  turntable: boolean;
  elytra: boolean;
  zoom: number;
}

export const INITIAL_STAGE: StageState = {
  view: 'showcase',
  viewNonce: 0,
  animation: 'idle',
  turntable: false,
  elytra: false,
  zoom: 0.85,
};

const ANIMATIONS = [
  { value: 'idle', label: 'Idle' },
  { value: 'walk', label: 'Walk' },
  { value: 'run', label: 'Run' },
  { value: 'wave', label: 'Wave' },
  { value: 'crouch', label: 'Crouch' },
  { value: 'none', label: 'Still' },
];

const VIEWS = [
  { value: 'front', label: 'Front' },
  { value: 'back', label: 'Back' },
  { value: 'left', label: 'Left' },
  { value: 'right', label: 'Right' },
];

export interface Caption {
  model: string;
  onAccount: boolean;
  placeholder: boolean;
  found: boolean;
}

export interface SkinStageProps {
  skin: string | HTMLCanvasElement;
  model: string;
  cape: ViewerCape;
  nameTag: string | null;
  stage: StageState;
  onStage: (change: Partial<StageState>) => void;
  caption: Caption;
}

export function SkinStage({ skin, model, cape, nameTag, stage, onStage, caption }: SkinStageProps) {
  const showView = (view: string) => onStage({ view, viewNonce: stage.viewNonce + 1, turntable: false });
  return (
    <motion.section
      className="glass skin-stage"
      initial={{ opacity: 0, scale: 0.98 }}
      animate={{ opacity: 1, scale: 1 }}
      transition={{ duration: 0.3 }}
    >
      <div className="skin-stage-glow" />
      <div className="skin-stage-caption">
        <span className="chip">{caption.model === 'slim' ? 'Slim arms' : 'Classic arms'}</span>
        {caption.onAccount && <span className="chip chip--success">On your account</span>}
        {caption.placeholder && <span className="chip">Placeholder skin</span>}
        {caption.found && <span className="chip chip--accent">Preview, not saved</span>}
      </div>
      <SkinViewer3D
        className="skin-canvas-wrap"
        skin={skin}
        model={model}
        cape={cape}
        elytra={stage.elytra}
        animation={stage.animation}
        autoRotate={stage.turntable}
        view={stage.view}
        viewNonce={stage.viewNonce}
        zoom={stage.zoom}
        nameTag={nameTag}
      />
      <div className="skin-controls">
        <Segmented
          size="sm"
          value={VIEWS.some((v) => v.value === stage.view) ? stage.view : ''}
          options={VIEWS}
          onChange={showView}
        />
        <Select
          size="sm"
          width={120}
          label="Animation"
          value={stage.animation}
          options={ANIMATIONS}
          onChange={(animation) => onStage({ animation })}
        />
        <IconButton
          size="sm"
          label={stage.turntable ? 'Stop turning' : 'Turntable'}
          className={classNames(stage.turntable && 'icon-btn--on')}
          onClick={() => onStage({ turntable: !stage.turntable })}
        >
          <RotateCw />
        </IconButton>
        <Slider
          label="Zoom"
          width={120}
          min={0.5}
          max={1.4}
          step={0.01}
          value={stage.zoom}
          onChange={(zoom) => onStage({ zoom })}
        />
      </div>
    </motion.section>
  );
}
