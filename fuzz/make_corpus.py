#!/usr/bin/env python3
"""Writes the seed corpus of the BMP loader's fuzz target: small valid and broken files.

Run once from the repository root; the files are committed. Deterministic.
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "dib")


def stride(bits, width):
    return (bits * width + 31) // 32 * 4


def dib(width, height, bits, clr_used=0, table=None, compression=0, size=40, planes=1,
        rows=None):
    if table is None:
        n = clr_used or (1 << bits if bits <= 8 else 0)
        table = n
    header = struct.pack("<IiiHHIIiiII", size, width, height, planes, bits, compression, 0, 0, 0,
                         clr_used, 0)
    colours = b"".join(struct.pack("<BBBB", (i * 37) & 255, (i * 11) & 255, i & 255, 0)
                       for i in range(table))
    if rows is None:
        rows = bytes((x * 7 + y * 13) & 255
                     for y in range(abs(height)) for x in range(stride(bits, width)))
    return header, colours, rows


def bmp(parts, off_bits=None, file_size=None):
    header, colours, rows = parts
    body = header + colours + rows
    if off_bits is None:
        off_bits = 14 + len(header) + len(colours)
    if file_size is None:
        file_size = 14 + len(body)
    return struct.pack("<HIHHI", 0x4D42, file_size & 0xFFFFFFFF, 0, 0, off_bits & 0xFFFFFFFF) + body


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "ok-8bit-256.bmp": bmp(dib(4, 3, 8, 256)),
        "ok-8bit-16.bmp": bmp(dib(5, 2, 8, 16)),
        "ok-8bit-0.bmp": bmp(dib(6, 2, 8, 0)),
        "refused-1bit.bmp": bmp(dib(9, 2, 1)),
        "refused-4bit.bmp": bmp(dib(3, 3, 4)),
        "refused-16bit.bmp": bmp(dib(2, 2, 16)),
        "ok-24bit.bmp": bmp(dib(3, 2, 24)),
        "ok-32bit.bmp": bmp(dib(2, 2, 32)),
        "ok-strip-450x2.bmp": bmp(dib(450, 2, 8, 256)),
        "short-rows.bmp": bmp(dib(8, 4, 8, 256))[:-13],
        "short-table.bmp": bmp(dib(4, 2, 8, 256))[:14 + 40 + 100],
        "bfsize-below-offbits.bmp": bmp(dib(4, 2, 8, 256), file_size=100),
        "bfsize-huge.bmp": bmp(dib(4, 2, 8, 256), file_size=0xFFFFFFFF),
        "offbits-past-end.bmp": bmp(dib(4, 2, 8, 256), off_bits=5000, file_size=0xFFFFFFFF),
        "clrused-huge.bmp": bmp(dib(4, 2, 8, 0xFFFFFFFF, table=256)),
        "clrused-2to31.bmp": bmp(dib(4, 2, 8, 0x80000000, table=256)),
        "bad-negative-height.bmp": bmp(dib(4, -2, 8, 256)),
        "bad-bitcount-31.bmp": bmp(dib(4, 2, 31, 0, table=0)),
        "bad-huge-width.bmp": bmp(dib(0x7FFFFFFF, 1, 8, 256, rows=b"")),
        "bad-rle8.bmp": bmp(dib(4, 2, 8, 256, compression=1)),
        "bad-v5-header.bmp": bmp(dib(4, 2, 8, 256, size=124)),
        "bad-planes.bmp": bmp(dib(4, 2, 8, 256, planes=0)),
        "bad-offbits-2to31.bmp": bmp(dib(4, 2, 8, 256), off_bits=0x80000000, file_size=0xFFFFFFFF),
        "bad-not-bm.bmp": b"MB" + bmp(dib(4, 2, 8, 256))[2:],
        "bad-file-header-only.bmp": bmp(dib(4, 2, 8, 256))[:14],
        "bad-tiny.bmp": b"BM\x00",
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
