import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

// The window's app scheme gives every inline element of a page a fresh nonce
// per load and names it in the page's policy; the build marks where.
const STYLE_NONCE = '__QUARN_STYLE_NONCE__';
const SCRIPT_NONCE = '__QUARN_SCRIPT_NONCE__';

function noncePlaceholders(): Plugin {
  return {
    name: 'quarn-nonce-placeholders',
    transformIndexHtml: {
      order: 'post',
      handler: (html) =>
        html
          .replace(/<style(?![^>]*\snonce=)/g, `<style nonce="${STYLE_NONCE}"`)
          .replace(/<script(?![^>]*\ssrc=)(?![^>]*\snonce=)/g, `<script nonce="${SCRIPT_NONCE}"`),
    },
  };
}

// One chunk per area: the command client and stores, and the shared controls
// with the animation runtime. Pages are chunks of their own through their lazy
// imports, named after their entry files (Library, InstancePage, ...).
function chunkOf(id: string): string | undefined {
  if (/\/src\/(shell|store)\//.test(id) || id.includes('/node_modules/zustand/')) return 'store';
  if (id.includes('/src/controls/') || /\/node_modules\/(motion|framer-motion|motion-dom|motion-utils)\//.test(id)) return 'Controls';
  // The 3D player and its renderer, by far the largest file: loaded with the
  // Skins page or the home's hero figure, once for both.
  if (id.includes('/src/skin3d/') || /\/node_modules\/(skinview3d|three|skinview-utils)\//.test(id)) return 'SkinViewer3D';
  return undefined;
}

// Libraries marked for server components carry a directive that means
// nothing in this bundle.
function quietDirectives(warning: { code?: string }, warn: (w: { code?: string }) => void): void {
  if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
}

export default defineConfig(({ mode }) => ({
  plugins: [noncePlaceholders()],
  esbuild: { jsx: 'automatic' },
  define: {
    __QUARN_TEST_HOOKS__: JSON.stringify(mode === 'hooks'),
    // The build's cosmetics host (the CMake value QUARN_COSMETICS_HOST).
    __QUARN_COSMETICS_HOST__: JSON.stringify(process.env.QUARN_COSMETICS_HOST ?? 'cosmetics.quarn.app'),
  },
  build: {
    outDir: process.env.QUARN_WEB_OUT ?? 'dist',
    emptyOutDir: true,
    // Fonts and pictures stay files of their own, loaded when first needed.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    // The 3D viewer's chunk carries its renderer, about half a megabyte.
    chunkSizeWarningLimit: 640,
    rollupOptions: { output: { manualChunks: chunkOf }, onwarn: quietDirectives },
  },
  server: { port: 1420, strictPort: true },
  // The suite runs beside the native suites under ctest, on machines as small
  // as two cores: a test's first import of a module graph can take seconds.
  test: { environment: 'node', testTimeout: 60_000, hookTimeout: 60_000 },
}));
