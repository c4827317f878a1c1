// The sky that the idle program shows in its client area: res/background.bmp (8 bits a pixel
// with its colour table, rows bottom-up) as RGB bytes, rows top-down. For the browser tests.
import fs from 'node:fs';

export function readSky(file) {
  const b = fs.readFileSync(file);
  const offset = b.readUInt32LE(10);
  const header = b.readUInt32LE(14);
  const width = b.readInt32LE(18);
  const height = b.readInt32LE(22);
  if (b.readUInt16LE(28) !== 8) throw new Error(`${file} is not 8 bits a pixel`);
  const table = 14 + header;
  const stride = (width + 3) & ~3;
  const rgb = Buffer.alloc(width * Math.abs(height) * 3);
  for (let y = 0; y < Math.abs(height); ++y) {
    const row = offset + (height > 0 ? Math.abs(height) - 1 - y : y) * stride;
    for (let x = 0; x < width; ++x) {
      const q = table + b[row + x] * 4;
      const o = (y * width + x) * 3;
      rgb[o] = b[q + 2];
      rgb[o + 1] = b[q + 1];
      rgb[o + 2] = b[q];
    }
  }
  return {width, height: Math.abs(height), rgb};
}
