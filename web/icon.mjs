// The web app's icons from the program's icon resource (res/wevo.ico): its largest image,
// enlarged without smoothing (each pixel a square block, as the page shows the program's
// pixels), as PNG. The site's build (web/site.mjs) uses it.
import zlib from 'node:zlib';

// The images of an .ico file that this reads: uncompressed DIBs of 1, 4, 8, 24 or 32 bits a
// pixel with their AND masks. Returns the largest as {width, height, rgba}; throws an Error
// that says what is wrong with any other input.
export function largestIconImage(ico) {
  const fail = (why) => { throw new Error(`the icon file ${why}`); };
  if (ico.length < 6 || ico.readUInt16LE(0) !== 0 || ico.readUInt16LE(2) !== 1) {
    fail('is not an .ico file');
  }
  const count = ico.readUInt16LE(4);
  if (count === 0 || 6 + count * 16 > ico.length) fail('has no complete directory of images');
  let best = null;
  for (let i = 0; i < count; ++i) {
    const entry = 6 + i * 16;
    const size = ico.readUInt32LE(entry + 8);
    const offset = ico.readUInt32LE(entry + 12);
    if (offset + size > ico.length || size < 40) fail(`image ${i} lies outside the file`);
    const image = decodeDib(ico.subarray(offset, offset + size), fail);
    if (!best || image.width * image.height > best.width * best.height) best = image;
  }
  return best;
}

function decodeDib(dib, fail) {
  if (dib.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]))) {
    fail('holds a PNG image, which this does not read');
  }
  const header = dib.readUInt32LE(0);
  const width = dib.readInt32LE(4);
  const height = dib.readInt32LE(8) / 2;  // the colours, then the AND mask
  const bits = dib.readUInt16LE(14);
  const compression = dib.readUInt32LE(16);
  const used = dib.readUInt32LE(32);
  if (header < 40 || width <= 0 || width > 256 || !Number.isInteger(height) || height <= 0 ||
      height > 256 || ![1, 4, 8, 24, 32].includes(bits) || compression !== 0) {
    fail(`has an image this does not read (${width} x ${height}, ${bits} bits, ` +
         `compression ${compression})`);
  }
  const colours = bits <= 8 ? (used || 1 << bits) : 0;
  const table = header;
  const pixels = table + colours * 4;
  const stride = ((width * bits + 31) >> 5) * 4;
  const mask = pixels + stride * height;
  const maskStride = ((width + 31) >> 5) * 4;
  if (colours > 1 << bits || mask + maskStride * height > dib.length) fail('has a truncated image');
  const rgba = Buffer.alloc(width * height * 4);
  let anyAlpha = false;
  for (let y = 0; y < height; ++y) {
    const row = pixels + (height - 1 - y) * stride;  // bottom-up
    for (let x = 0; x < width; ++x) {
      const o = (y * width + x) * 4;
      if (bits <= 8) {
        const bit = x * bits;
        const index = (dib[row + (bit >> 3)] >> (8 - bits - (bit & 7))) & ((1 << bits) - 1);
        if (index >= colours) fail('has a pixel outside its colour table');
        const q = table + index * 4;
        rgba[o] = dib[q + 2]; rgba[o + 1] = dib[q + 1]; rgba[o + 2] = dib[q];
      } else {
        const q = row + x * (bits / 8);
        rgba[o] = dib[q + 2]; rgba[o + 1] = dib[q + 1]; rgba[o + 2] = dib[q];
        if (bits === 32) {
          rgba[o + 3] = dib[q + 3];
          anyAlpha ||= dib[q + 3] !== 0;
        }
      }
    }
  }
  // Without an alpha channel of its own, the AND mask's set bits are transparent.
  if (!anyAlpha) {
    for (let y = 0; y < height; ++y) {
      const row = mask + (height - 1 - y) * maskStride;
      for (let x = 0; x < width; ++x) {
        const transparent = (dib[row + (x >> 3)] >> (7 - (x & 7))) & 1;
        rgba[(y * width + x) * 4 + 3] = transparent ? 0 : 255;
      }
    }
  }
  return {width, height, rgba};
}

// The image enlarged to size × size, each target pixel the source pixel under its centre.
export function enlarge(image, size) {
  const rgba = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; ++y) {
    const sy = Math.floor((y + 0.5) * image.height / size);
    for (let x = 0; x < size; ++x) {
      const sx = Math.floor((x + 0.5) * image.width / size);
      image.rgba.copy(rgba, (y * size + x) * 4, (sy * image.width + sx) * 4,
                      (sy * image.width + sx) * 4 + 4);
    }
  }
  return {width: size, height: size, rgba};
}

const kCrcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// An RGBA image as a PNG file (8 bits a channel, no filter: the deflate does the work).
export function encodePng({width, height, rgba}) {
  const chunk = (kind, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(kind, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;  // bits a channel
  ihdr[9] = 6;  // RGBA
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y) {
    rgba.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
                        chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw, {level: 9})),
                        chunk('IEND', Buffer.alloc(0))]);
}
