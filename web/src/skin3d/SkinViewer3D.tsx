import { useEffect, useRef, useState } from 'react';
import { SkinViewer } from 'skinview3d';

import { useReply } from '../controls';
import { whenIdle } from '../store';

import { playerAnimation } from './animations';
import { cameraSpot } from './cameraViews';
import { loadPicture } from './loadPicture';
import { watchPause } from './pause';

export interface AnimatedCape {
  frames: HTMLCanvasElement[];
  delay: number;
}

export type ViewerCape = string | AnimatedCape | null;

export interface SkinViewer3DProps {
  skin: string | HTMLCanvasElement;
  model?: string;
  cape?: ViewerCape;
  elytra?: boolean;
  animation?: string;
  autoRotate?: boolean;
  rotateSpeed?: number;
  view?: string;
  viewNonce?: number;
  zoom?: number;
  nameTag?: string | null;
  interactive?: boolean;
  className?: string;
}

declare const __QUARN_TEST_HOOKS__: boolean | undefined;

const START_ZOOM = 0.85;
const MIN_FRAME_MS = 30;

// The turning 3D player. The viewer owns a WebGL context, of which an engine
// keeps only a few: each mount makes one on a canvas of its own and gives it
// back when it goes.
export function SkinViewer3D(props: SkinViewer3DProps) {
  const {
    skin,
    model = 'classic',
    cape = null,
    elytra = false,
    animation = 'idle',
    autoRotate = false,
    rotateSpeed = 1.4,
    view = 'front',
    viewNonce = 0,
    zoom = START_ZOOM,
    nameTag = null,
    interactive = true,
    className,
  } = props;
  const wrap = useRef<HTMLDivElement>(null);
  const [viewer, setViewer] = useState<SkinViewer | null>(null);

  // The WebGL context, the slowest thing a page makes, waits for the page's
  // frame and a moment to spare.
  const [started, setStarted] = useState(false);
  useEffect(() => whenIdle(() => setStarted(true)), []);

  useEffect(() => {
    const host = wrap.current;
    if (!host || !started) return;
    const canvas = document.createElement('canvas');
    host.appendChild(canvas);
    let v: SkinViewer;
    try {
      v = new SkinViewer({
        canvas,
        width: Math.max(1, host.clientWidth),
        height: Math.max(1, host.clientHeight),
        fov: 40,
        zoom: START_ZOOM,
        pixelRatio: 'match-device',
      });
    } catch {
      // A view without WebGL shows no figure, and everything else still works.
      canvas.remove();
      return;
    }
    v.controls.enablePan = false;
    v.controls.enableDamping = true;
    v.controls.minDistance = 22;
    v.controls.maxDistance = 90;
    v.globalLight.intensity = 2.6;
    v.cameraLight.intensity = 0.9;
    const resize = new ResizeObserver(() => {
      if (host.clientWidth > 0 && host.clientHeight > 0) v.setSize(host.clientWidth, host.clientHeight);
      stillFrame(v);
    });
    resize.observe(host);
    const stopWatching = watchPause((paused) => (v.renderPaused = paused));
    setViewer(v);
    // The browser tests read where the viewer puts the figure and its tag.
    if (typeof __QUARN_TEST_HOOKS__ !== 'undefined' && __QUARN_TEST_HOOKS__)
      (host as HTMLDivElement & { skinViewer?: SkinViewer }).skinViewer = v;
    return () => {
      stopWatching();
      resize.disconnect();
      v.nameTag = null;
      v.dispose();
      v.renderer.forceContextLoss();
      canvas.remove();
      setViewer(null);
    };
  }, [started]);

  const slim = model === 'slim';
  // A picture that can't be loaded leaves the figure as it was.
  useReply(
    () => {
      if (!viewer) return null;
      if (typeof skin !== 'string') {
        viewer.loadSkin(skin, { model: slim ? 'slim' : 'default' });
        stillFrame(viewer);
        return null;
      }
      return loadPicture(skin);
    },
    [viewer, skin, slim],
    {
      onReply: (image) => {
        if (!viewer || viewer.disposed) return;
        viewer.loadSkin(image, { model: slim ? 'slim' : 'default' });
        stillFrame(viewer);
      },
    },
  );

  const elytraRef = useRef(elytra);
  elytraRef.current = elytra;
  const equipment = () => (elytraRef.current ? 'elytra' : 'cape');
  useReply(() => (viewer && typeof cape === 'string' ? loadPicture(cape) : null), [viewer, cape], {
    onReply: (image) => {
      if (!viewer || viewer.disposed) return;
      viewer.loadCape(image, { backEquipment: equipment() });
      stillFrame(viewer);
    },
  });
  useEffect(() => {
    if (!viewer || typeof cape === 'string') return;
    if (cape === null) {
      viewer.loadCape(null);
      return;
    }
    if (cape.frames.length === 0) {
      viewer.loadCape(null);
      return;
    }
    viewer.loadCape(cape.frames[0], { backEquipment: equipment() });
    if (cape.frames.length < 2) return;
    let index = 0;
    const timer = setInterval(() => {
      if (viewer.renderPaused) return;
      index = (index + 1) % cape.frames.length;
      const ctx = viewer.capeCanvas.getContext('2d');
      const texture = viewer.playerObject.cape.map;
      if (!ctx || !texture) return;
      ctx.clearRect(0, 0, viewer.capeCanvas.width, viewer.capeCanvas.height);
      ctx.drawImage(cape.frames[index], 0, 0);
      texture.needsUpdate = true;
    }, Math.max(MIN_FRAME_MS, cape.delay));
    return () => clearInterval(timer);
  }, [viewer, cape]);

  useEffect(() => {
    if (!viewer || viewer.playerObject.backEquipment === null) return;
    viewer.playerObject.backEquipment = elytra ? 'elytra' : 'cape';
  }, [viewer, elytra]);

  useEffect(() => {
    if (viewer) viewer.animation = playerAnimation(animation);
  }, [viewer, animation]);

  useEffect(() => {
    if (!viewer) return;
    viewer.autoRotate = autoRotate;
    viewer.autoRotateSpeed = rotateSpeed;
  }, [viewer, autoRotate, rotateSpeed]);

  useEffect(() => {
    if (!viewer) return;
    const camera = viewer.camera;
    const spot = cameraSpot(view, camera.position.length());
    camera.position.set(spot.x, spot.y, spot.z);
    camera.lookAt(0, 0, 0);
    viewer.playerWrapper.rotation.y = 0;
    viewer.controls.update();
    stillFrame(viewer);
  }, [viewer, view, viewNonce]);

  useEffect(() => {
    if (!viewer) return;
    viewer.zoom = zoom;
    stillFrame(viewer);
  }, [viewer, zoom]);

  useEffect(() => {
    if (!viewer) return;
    viewer.nameTag = nameTag || null;
    // The tag floats over the head, and from a camera below its bottom edge
    // or behind the figure the head would cover it: it is drawn last and
    // over whatever the figure drew, as the game draws one.
    const tag = viewer.nameTag;
    if (tag) {
      tag.material.depthTest = false;
      tag.material.depthWrite = false;
      tag.renderOrder = 1;
    }
    // The tag stands above the head, past where the camera frames the
    // figure: the figure steps down by the tag's height to keep it in view.
    viewer.playerWrapper.position.y = viewer.nameTag ? -viewer.nameTag.scale.y : 0;
    stillFrame(viewer);
  }, [viewer, nameTag]);

  useEffect(() => {
    if (viewer) viewer.controls.enableZoom = interactive;
  }, [viewer, interactive]);

  return <div ref={wrap} className={className} data-skin-viewer="" />;
}

// A paused viewer draws nothing by itself: a change still shows, as one
// frame, so a figure that starts while the app is idle isn't missing.
function stillFrame(viewer: SkinViewer) {
  if (viewer.renderPaused && !viewer.disposed) viewer.render();
}
