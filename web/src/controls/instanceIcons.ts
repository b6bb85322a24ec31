export interface InstanceIconDef {
  label: string;
  background: [string, string];
  palette: Record<string, string>;
  rows: string[];
}

export const InstanceIconSet = {
  grass: {
    label: 'Grass',
    background: ['#2d4a2a', '#1a2b19'],
    palette: { G: '#7bd35a', g: '#57a63c', D: '#97633a', d: '#6f4527', s: '#b78350' },
    rows: ['GGGGGGGG', 'GgGGGgGG', 'gDgGDgDg', 'DDDdDDsD', 'DdDDDDdD', 'DsDDdDDD', 'DDdDDDsD', 'DDDDsDdD'],
  },
  stone: {
    label: 'Stone',
    background: ['#3b3f48', '#22252c'],
    palette: { A: '#9aa0ab', B: '#7d838f', C: '#646a75', D: '#b6bcc6' },
    rows: ['ABBABDAB', 'BCABBACB', 'ABDBCABA', 'BACABBAD', 'DBBACABB', 'ABCABDBA', 'BADBBACB', 'ABBCABBA'],
  },
  diamond: {
    label: 'Gem',
    background: ['#1b3a4a', '#0e1f2a'],
    palette: { a: '#e7fdff', b: '#7ff0ff', c: '#3fc6e0', d: '#1f8aa8' },
    rows: ['........', '..abbb..', '.abbccc.', 'abbcccdd', '.bccccd.', '..ccdd..', '...dd...', '........'],
  },
  pickaxe: {
    label: 'Pickaxe',
    background: ['#3a3248', '#211c2a'],
    palette: { h: '#c9f4ff', m: '#7fd8ec', w: '#a8743f', W: '#7a5229' },
    rows: ['.hhhhh..', 'hm...mh.', '.....Wm.', '....W..h', '...W....', '..W.....', '.w......', 'w.......'],
  },
  sword: {
    label: 'Sword',
    background: ['#462c33', '#26181c'],
    palette: { b: '#f2f5ff', s: '#b9c2d8', g: '#e7b64a', h: '#7a5229' },
    rows: ['.......b', '......bs', '.....bs.', '....bs..', '.g.bs...', '..gs....', '.h.g....', 'h.......'],
  },
  lava: {
    label: 'Lava',
    background: ['#4a2412', '#2a1208'],
    palette: { y: '#ffe27a', o: '#ff9b3d', r: '#e2541c', R: '#a8320f' },
    rows: ['ooyooroo', 'oyyorroR', 'rooooyyo', 'Rrroyyoo', 'oorrooro', 'oyorRroo', 'yyoorroy', 'ooyoRroo'],
  },
  ender: {
    label: 'Orb',
    background: ['#173c38', '#0b201e'],
    palette: { a: '#bff7e6', b: '#4fd6b1', c: '#1e8f7a', d: '#0d5249' },
    rows: ['..bbbb..', '.bbaacb.', 'bbaccccb', 'bacccdcb', 'bcccdddb', 'bccdddcb', '.bcddcb.', '..bbbb..'],
  },
  sapling: {
    label: 'Sapling',
    background: ['#2c3d22', '#182213'],
    palette: { l: '#8fe36a', L: '#5cae3e', t: '#8a5b33' },
    rows: ['..lll...', '.lLlll..', 'lllLlll.', '.LlllL..', '...t..l.', '..lt.lL.', '...tl...', '...t....'],
  },
  pack: {
    label: 'Chest',
    background: ['#4a3518', '#2a1e0c'],
    palette: { w: '#c58a43', W: '#9a6528', d: '#5e3a12', m: '#e9e3d2' },
    rows: ['dddddddd', 'dwwwwwwd', 'dWWWWWWd', 'dddmmddd', 'dwwmmwwd', 'dwwwwwwd', 'dWWWWWWd', 'dddddddd'],
  },
  potion: {
    label: 'Potion',
    background: ['#3a2648', '#1f1428'],
    palette: { g: '#d9e6f2', p: '#c779ff', P: '#8f45d6', h: '#f3dbff' },
    rows: ['...gg...', '...gg...', '..g..g..', '.gpppPg.', 'gphpppPg', 'gpppppPg', 'gPpppPPg', '.gggggg.'],
  },
  snow: {
    label: 'Snow',
    background: ['#2b3b52', '#17202e'],
    palette: { w: '#ffffff', s: '#cfe3f7', b: '#8fb6dc' },
    rows: ['wwswwwsw', 'swwwswww', 'wwwswwsw', 'bwswwwwb', 'bbwwbwbb', 'bbbbbbbb', 'sbbbsbbb', 'bbsbbbsb'],
  },
  book: {
    label: 'Book',
    background: ['#3d2a1c', '#22170f'],
    palette: { c: '#7a3b2a', C: '#5a291c', p: '#efe6cf', g: '#e2b54a' },
    rows: ['.cccccc.', 'cCCCCCCp', 'cCggCCCp', 'cCCCCCCp', 'cCCggCCp', 'cCCCCCCp', 'cCCCCCCp', '.cccccc.'],
  },
} satisfies Record<string, InstanceIconDef>;

export type InstanceIconKey = keyof typeof InstanceIconSet;

export const instanceIconKeys = Object.keys(InstanceIconSet) as InstanceIconKey[];

export function instanceIconFor(key: string | null | undefined): InstanceIconDef {
  return Object.hasOwn(InstanceIconSet, key ?? '') ? InstanceIconSet[key as InstanceIconKey] : InstanceIconSet.grass;
}

export interface IconPixel {
  x: number;
  y: number;
  color: string;
}

// The coloured cells of a drawing; "." and letters missing from the palette
// stay empty.
export function iconPixels(def: InstanceIconDef): IconPixel[] {
  const out: IconPixel[] = [];
  def.rows.forEach((row, y) => {
    for (let x = 0; x < row.length; x++) {
      const color = def.palette[row[x]];
      if (row[x] !== '.' && color) out.push({ x, y, color });
    }
  });
  return out;
}
