#!/usr/bin/env python3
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
import struct
import sys

WIDTH, HEIGHT, UNIT = 9, 16, 100  # pixels a glyph, font units a pixel
ICON = 2  # the filled face, in yellow on blue
ICON_COLOURS = ("#0000aa", "#ffff55")


class PixelFont:
    """The parts of a TrueType font that a pixel font needs: the character
    map (format 4), the advance widths, and each glyph's outlines, which
    must be straight lines (only points on the outline, no composites)."""

    def __init__(self, path):
        self.data = open(path, "rb").read()
        count = struct.unpack_from(">H", self.data, 4)[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, _ = struct.unpack_from(">4sIII", self.data, 12 + 16 * i)
            self.tables[tag.decode("latin-1")] = offset
        head = self.tables["head"]
        self.units_per_em = struct.unpack_from(">H", self.data, head + 18)[0]
        self.long_loca = struct.unpack_from(">h", self.data, head + 50)[0] == 1
        hhea = self.tables["hhea"]
        self.ascent, self.descent = struct.unpack_from(">hh", self.data, hhea + 4)
        self.metrics = struct.unpack_from(">H", self.data, hhea + 34)[0]
        self.cmap = self._cmap()

    def _u16(self, offset):
        return struct.unpack_from(">H", self.data, offset)[0]

    def _cmap(self):
        """Code point to glyph index, from the Windows Unicode subtable."""
        base = self.tables["cmap"]
        for i in range(self._u16(base + 2)):
            platform, encoding, offset = struct.unpack_from(">HHI", self.data, base + 4 + 8 * i)
            if (platform, encoding) == (3, 1) and self._u16(base + offset) == 4:
                return self._format4(base + offset)
        sys.exit("no Unicode character map of format 4")

    def _format4(self, at):
        segments = self._u16(at + 6) // 2
        ends, starts = at + 14, at + 16 + 2 * segments
        deltas, ranges = starts + 2 * segments, starts + 4 * segments
        mapping = {}
        for s in range(segments):
            end, start = self._u16(ends + 2 * s), self._u16(starts + 2 * s)
            delta = struct.unpack_from(">h", self.data, deltas + 2 * s)[0]
            range_offset = self._u16(ranges + 2 * s)
            for point in range(start, min(end, 0xFFFE) + 1):
                if range_offset == 0:
                    glyph = (point + delta) & 0xFFFF
                else:
                    glyph = self._u16(ranges + 2 * s + range_offset + 2 * (point - start))
                    glyph = (glyph + delta) & 0xFFFF if glyph else 0
                if glyph:
                    mapping[point] = glyph
        return mapping

    def advance(self, glyph):
        return self._u16(self.tables["hmtx"] + 4 * min(glyph, self.metrics - 1))

    def contours(self, glyph):
        """The glyph's outlines, each a list of (x, y) corners."""
        loca = self.tables["loca"]
        if self.long_loca:
            start, end = struct.unpack_from(">II", self.data, loca + 4 * glyph)
        else:
            start, end = (2 * n for n in struct.unpack_from(">HH", self.data, loca + 2 * glyph))
        if start == end:
            return []
        at = self.tables["glyf"] + start
        count = struct.unpack_from(">h", self.data, at)[0]
        if count < 0:
            sys.exit(f"glyph {glyph} is a composite")
        ends = struct.unpack_from(f">{count}H", self.data, at + 10)
        points = ends[-1] + 1
        at += 10 + 2 * count
        at += 2 + self._u16(at)  # the instructions
        flags = []
        while len(flags) < points:
            flag = self.data[at]
            at += 1
            repeat = 1
            if flag & 8:
                repeat += self.data[at]
                at += 1
            flags += [flag] * repeat
        coordinates = []
        for short, same in ((2, 16), (4, 32)):  # x, then y
            value, values = 0, []
            for flag in flags:
                if flag & short:
                    step = self.data[at]
                    at += 1
                    value += step if flag & same else -step
                elif not flag & same:
                    value += struct.unpack_from(">h", self.data, at)[0]
                    at += 2
                values.append(value)
            coordinates.append(values)
        if any(not flag & 1 for flag in flags):
            sys.exit(f"glyph {glyph} has curves: not a pixel font")
        result, first = [], 0
        for last in ends:
            result.append(list(zip(coordinates[0][first:last + 1], coordinates[1][first:last + 1])))
            first = last + 1
        return result


def inside(contours, x, y):
    """Whether (x, y) is inside the outlines, by the nonzero winding rule."""
    winding = 0
    for contour in contours:
        for (x0, y0), (x1, y1) in zip(contour, contour[1:] + contour[:1]):
            if (y0 <= y) != (y1 <= y):
                crossing = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
                if crossing > x:
                    winding += 1 if y1 > y0 else -1
    return winding != 0


def code_points(source):
    """The console's 256 code points, read from its one table of them."""
    text = open(source, encoding="utf-8").read()
    table = re.search(r"kCodePoints = \{(.*?)\};", text, re.S)
    if not table:
        sys.exit(f"{source}: no kCodePoints table")
    body = re.sub(r"//[^\n]*", "", table.group(1))
    points = []
    for literal in re.findall(r"U'((?:\\.|[^'\\])+)'", body):
        points.append(ord(literal.encode("utf-8").decode("unicode_escape")
                          if literal.startswith("\\") else literal))
    if len(points) != 256:
        sys.exit(f"{source}: kCodePoints holds {len(points)} code points, not 256")
    return points


def bitmap(font, glyph):
    """The glyph's 16 rows of 9 pixels, each pixel lit when its centre is inside."""
    contours = font.contours(glyph)
    for contour in contours:
        for x, y in contour:
            if x % UNIT or y % UNIT:
                sys.exit(f"glyph {glyph}: a point off the pixel grid ({x}, {y})")
    rows = []
    for row in range(HEIGHT):
        bits = 0
        for column in range(WIDTH):
            if inside(contours, (column + 0.5) * UNIT, font.ascent - (row + 0.5) * UNIT):
                bits |= 1 << (WIDTH - 1 - column)
        rows.append(bits)
    return rows


def main(font_file, glyphs_source, out):
    font = PixelFont(font_file)
    if (font.units_per_em, font.ascent - font.descent) != (HEIGHT * UNIT, HEIGHT * UNIT):
        sys.exit(f"{font_file}: not a 9x16 pixel font of 1600 units an em")
    points = code_points(glyphs_source)
    data = bytearray()
    rows_of = {}
    for point in points:
        glyph = font.cmap.get(point)
        if glyph is None:
            sys.exit(f"{font_file}: no glyph for U+{point:04X}")
        if font.advance(glyph) != WIDTH * UNIT:
            sys.exit(f"{font_file}: glyph {glyph} is not {WIDTH} pixels wide")
        rows_of[point] = rows = bitmap(font, glyph)
        data += point.to_bytes(2, "little")
        for bits in rows:
            data += bits.to_bytes(2, "little")
    with open(f"{out}/vga9x16.font", "wb") as f:
        f.write(data)

    # The icon: the glyph's lit pixels as one path of unit squares.
    icon = rows_of[points[ICON]]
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
