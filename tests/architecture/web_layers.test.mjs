// Every relative import of web/src points down the table of layers in
// web/layers.txt or stays in its own folder, and none closes a circle.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { checkLayers } from './web_layers.mjs';

const web = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'web');

it('every import of the web sources points down or stays home', () => {
  assert.deepEqual(checkLayers(join(web, 'src'), join(web, 'layers.txt')), []);
});

it('names the planted faults with their file and line', (t) => {
  const root = mkdtempSync(join(tmpdir(), 'web-layers-'));
  t.after(() => rmSync(root, { recursive: true, force: true }));
  const write = (path, text) => {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  };
  write('layers.txt', '# lowest first\nstore\ncontrols\npages/A pages/B\nmain.tsx\n');
  write('src/store/index.ts', 'export const x = 1;\n');
  write('src/store/api.ts', "import { x } from '.';\n");
  write('src/controls/Button.tsx', "import { x } from '../store';\nimport './button.css';\n");
  write('src/controls/button.css', "@import './base.css';\n");
  write('src/controls/base.css', '');
  write('src/pages/A/deep/Page.tsx', "import {\n  Button,\n} from '../../../controls/Button';\nconst P = lazy(() => import('./Part'));\n");
  write('src/pages/A/deep/Part.tsx', "import type { x } from '../../../store/api';\n");
  write('src/main.tsx', "import './pages/A/deep/Page';\nimport React from 'react';\n");
  const check = () => checkLayers(join(root, 'src'), join(root, 'layers.txt'));
  assert.deepEqual(check(), []);

  write('src/store/format.ts', "// format\n  import { B } from '../controls/Button';\n");
  write('src/pages/B/Page.tsx', "export { P } from '../A/deep/Page';\n");
  write('src/frame/Root.tsx', "import { x } from '../store';\n");
  write('src/controls/Menu.tsx', "vi.mock('../shell', () => ({}));\n");
  write('src/pages/A/one.ts', "import { two } from './two';\n");
  write('src/pages/A/two.ts', "import { three } from './deep/three';\n");
  write('src/pages/A/deep/three.ts', "import type { one } from '../one';\n");
  assert.deepEqual(check(), [
    'controls/Menu.tsx:1: imports "../shell", which is no file of src',
    'frame/Root.tsx: in no layer of layers.txt',
    'pages/B/Page.tsx:1: imports "../A/deep/Page" sideways (pages/A from pages/B)',
    'store/format.ts:2: imports "../controls/Button" from a higher layer (controls from store)',
    'pages/A/two.ts:1: imports "./deep/three", which closes a circle: pages/A/deep/three.ts -> pages/A/one.ts -> pages/A/two.ts -> pages/A/deep/three.ts',
  ]);
});
