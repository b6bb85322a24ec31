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

// One chunk per area: the command client and stores, the shared controls,
// and (through lazy imports) one per page.
function chunkOf(id: string): string | undefined {
  if (id.includes('/src/shell/') || id.includes('/src/store/')) return 'store';
  if (id.includes('/src/controls/')) return 'Controls';
  return undefined;
}

export default defineConfig(({ mode }) => ({
  plugins: [noncePlaceholders()],
  esbuild: { jsx: 'automatic' },
  define: { __QUARN_TEST_HOOKS__: JSON.stringify(mode === 'hooks') },
  build: {
    outDir: process.env.QUARN_WEB_OUT ?? 'dist',
    emptyOutDir: true,
    // Fonts and pictures stay files of their own, loaded when first needed.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: { output: { manualChunks: chunkOf } },
  },
  server: { port: 1420, strictPort: true },
  test: { environment: 'node' },
}));
