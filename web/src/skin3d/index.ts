export { SkinViewer3D, type SkinViewer3DProps, type AnimatedCape, type ViewerCape } from './SkinViewer3D';
export { defaultSkinTexture } from './defaultSkin';
