#!/usr/bin/python3
"""The text screen's font for the page, made from a Debian font package.

    font.py FONT.ttf GLYPHS.cpp OUT_FOLDER

Reads the pixel-outline font (every outline on a grid of 100 units a pixel,
9x16 pixels a glyph) and writes into OUT_FOLDER:
  - vga9x16.font: the 256 glyphs of code page 437, in the order of the
    console's table of their Unicode code points (GLYPHS.cpp, kCodePoints),
    each as a little-endian 16-bit code point and 16 rows of 16 bits, the
    leftmost pixel in bit 8;
  - favicon.svg: one glyph as the page's icon.
It stops with a message if the font is not such a pixel font or lacks a glyph.
"""
import re
import sys

from fontTools.pens.pointInsidePen import PointInsidePen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont

WIDTH, HEIGHT, UNIT = 9, 16, 100  # pixels a glyph, font units a pixel
ICON = 2  # the filled face, in yellow on blue
ICON_COLOURS = ("#0000aa", "#ffff55")


def code_points(source):
    """The console's 256 code points, read from its one table of them."""
    text = open(source, encoding="utf-8").read()
    table = re.search(r"kCodePoints = \{(.*?)\};", text, re.S)
    if not table:
        sys.exit(f"{source}: no kCodePoints table")
    body = re.sub(r"//[^\n]*", "", table.group(1))
    points = []
    for literal in re.findall(r"U'((?:\\.|\\u[0-9A-Fa-f]{4}|[^'\\])+)'", body):
        points.append(ord(literal.encode("utf-8").decode("unicode_escape")
                          if literal.startswith("\\") else literal))
    if len(points) != 256:
        sys.exit(f"{source}: kCodePoints holds {len(points)} code points, not 256")
    return points


def bitmap(font, glyphs, name):
    """The glyph's 16 rows of 9 pixels, each pixel lit when its centre is inside."""
    recording = RecordingPen()
    glyphs[name].draw(recording)
    for _, points in recording.value:
        for x, y in points:
            if x % UNIT or y % UNIT:
                sys.exit(f"glyph {name}: a point off the pixel grid ({x}, {y})")
    ascent = font["hhea"].ascent
    rows = []
    for row in range(HEIGHT):
        bits = 0
        for column in range(WIDTH):
            pen = PointInsidePen(glyphs, ((column + 0.5) * UNIT, ascent - (row + 0.5) * UNIT))
            glyphs[name].draw(pen)
            if pen.getResult():
                bits |= 1 << (WIDTH - 1 - column)
        rows.append(bits)
    return rows


def main(font_file, glyphs_source, out):
    font = TTFont(font_file)
    if (font["head"].unitsPerEm, font["hhea"].ascent - font["hhea"].descent) != (1600, 1600):
        sys.exit(f"{font_file}: not a 9x16 pixel font of 1600 units an em")
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    data = bytearray()
    rows_of = {}
    for point in code_points(glyphs_source):
        name = cmap.get(point)
        if name is None:
            sys.exit(f"{font_file}: no glyph for U+{point:04X}")
        if font["hmtx"][name][0] != WIDTH * UNIT:
            sys.exit(f"{font_file}: glyph {name} is not {WIDTH} pixels wide")
        rows_of[point] = rows = bitmap(font, glyphs, name)
        data += point.to_bytes(2, "little")
        for bits in rows:
            data += bits.to_bytes(2, "little")
    with open(f"{out}/vga9x16.font", "wb") as f:
        f.write(data)

    # The icon: the glyph's lit pixels as one path of unit squares.
    icon = rows_of[code_points(glyphs_source)[ICON]]
    squares = "".join(f"M{c} {r}h1v1h-1z" for r, bits in enumerate(icon)
                      for c in range(WIDTH) if bits >> (WIDTH - 1 - c) & 1)
    with open(f"{out}/favicon.svg", "w", encoding="utf-8") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="-3.5 0 16 16" '
                f'shape-rendering="crispEdges"><rect x="-3.5" width="16" height="16" '
                f'fill="{ICON_COLOURS[0]}"/><path fill="{ICON_COLOURS[1]}" d="{squares}"/></svg>\n')


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
