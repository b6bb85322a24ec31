// The GIF writer the tests make their fixture animations with.
declare module 'omggif' {
  export class GifWriter {
    constructor(buf: Uint8Array, width: number, height: number, options?: { palette?: number[]; loop?: number });
    addFrame(
      x: number,
      y: number,
      w: number,
      h: number,
      indexed: number[] | Uint8Array,
      options?: { palette?: number[]; delay?: number; disposal?: number; transparent?: number },
    ): number;
    end(): number;
  }
}
