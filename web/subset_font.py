"""Cuts the menu's font down to the characters that the page can show, for serving.

    python3 web/subset_font.py FONT OUT.woff2 OUT.ttf TEXT_FILE...

Keeps printable ASCII and Latin-1 (so that a changed menu text still renders), and every
character in the TEXT_FILEs (the resource script, the page's own texts; HTML character references
and JavaScript \\u escapes count as the characters they stand for). Glyph outlines, hinting and
the default layout features are kept as they are; so are the superscript and subscript letters
that FreeType's autohinter (which hints web fonts in Chromium on Linux) measures for the font's
superscript and subscript heights: without them it places ª ² ³ ¹ º otherwise. So text renders
exactly as with the whole font. Writes WOFF2 (Brotli-compressed) for the browsers that take it
and a TrueType file for those that do not.
"""
import logging
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def characters(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    found = {ord(c) for c in text}
    for hex_digits in re.findall(r'&#x([0-9a-fA-F]+);', text):
        found.add(int(hex_digits, 16))
    for digits in re.findall(r'&#([0-9]+);', text):
        found.add(int(digits))
    for hex_digits in re.findall(r'\\u([0-9a-fA-F]{4})', text):
        found.add(int(hex_digits, 16))
    return {c for c in found if c >= 0x20 and c != 0x7F and not 0x80 <= c < 0xA0}


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    font_path, woff2_path, ttf_path, texts = argv[0], argv[1], argv[2], argv[3:]
    wanted = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))
    wanted |= set(range(0x1D2C, 0x1D6B)) | set(range(0x2070, 0x20A0))  # see above
    for path in texts:
        wanted |= characters(path)

    # (Tables that the subsetter does not know, such as FontForge's time stamps, are dropped
    # with a warning each; they do not draw.)
    logging.getLogger('fontTools.subset').setLevel(logging.ERROR)
    options = subset.Options()
    options.notdef_outline = True  # the missing-glyph box, as the whole font draws it
    options.recalc_timestamp = False  # the same bytes from the same inputs: neither the
    font = TTFont(font_path, recalcTimestamp=False)  # subsetter nor saving stamps the time
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=wanted)
    subsetter.subset(font)

    font.flavor = None
    font.save(ttf_path)
    font.flavor = 'woff2'
    font.save(woff2_path)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
