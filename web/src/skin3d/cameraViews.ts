// Where the camera stands for each named view: an angle round the figure,
// and for the showcase a raised camera looking slightly down.

export type ViewName = 'front' | 'right' | 'back' | 'left' | 'showcase';

const ANGLES: Record<ViewName, number> = {
  front: 0,
  right: Math.PI / 2,
  back: Math.PI,
  left: -Math.PI / 2,
  showcase: 1.22 * Math.PI,
};

const SHOWCASE_HEIGHT = 0.22;

export interface CameraSpot {
  x: number;
  y: number;
  z: number;
}

// The camera's place at `distance` from the figure; an unknown view is the
// front.
export function cameraSpot(view: string, distance: number): CameraSpot {
  const name = (view in ANGLES ? view : 'front') as ViewName;
  const angle = ANGLES[name];
  const y = name === 'showcase' ? SHOWCASE_HEIGHT * distance : 0;
  const across = Math.sqrt(Math.max(0, distance * distance - y * y));
  return { x: across * Math.sin(angle), y, z: across * Math.cos(angle) };
}
