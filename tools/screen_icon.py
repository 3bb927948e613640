#!/usr/bin/env python3
"""Draws a region of a text screen's cells as a square PNG, in the screen's font.

    screen_icon.py FONT SCREEN COLUMN,ROW,WIDTH,HEIGHT SIZE OUT.png [--padding COLOUR]

FONT    the glyph bitmaps web/tools/font.py writes (vga9x16.font): per glyph
        a little-endian 16-bit code point and 16 rows of 16 bits, the
        leftmost of its 9 pixels in bit 8.
SCREEN  a screen fixture, NAME for NAME.txt and NAME.colours (the form the
        tests keep screens in: docs/testing.md, "Screen fixtures").
COLUMN,ROW,WIDTH,HEIGHT
        the region's top left cell, counted from 1, and its size in cells.
SIZE    the PNG's width and height in pixels.

Each glyph pixel becomes a square of whole pixels, as large as lets the
region fit in SIZE; the region is centred, and the pixels around it are
transparent, or in the screen colour given by --padding (0-15 or a hex
digit). Blinking cells are drawn as they show in their visible phase. It
stops with a message naming what is wrong: a region off the screen or
larger than SIZE, a glyph the font lacks, a fixture that is not one.
"""
import argparse
import struct
import sys
import zlib

COLUMNS, ROWS = 80, 25
WIDTH, HEIGHT = 9, 16  # a glyph's pixels
# The text screen's sixteen colours, by colour number.
PALETTE = (
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
)
TRANSPARENT = 16  # the palette index of transparent padding


class Failure(Exception):
    """What is wrong with the input, said to the user."""


def read_font(path):
    """Code point to the glyph's 16 rows of 9 bits."""
    with open(path, "rb") as file:
        data = file.read()
    record = 2 + 2 * HEIGHT
    if not data or len(data) % record:
        raise Failure(f"{path}: not a font of {HEIGHT}-row glyphs")
    glyphs = {}
    for at in range(0, len(data), record):
        point, *rows = struct.unpack_from(f"<{1 + HEIGHT}H", data, at)
        glyphs[point] = rows
    return glyphs


def read_screen(name):
    """The screen's 25 rows of cells, each (character, foreground, background),
    with its blinking cells shown."""
    try:
        with open(f"{name}.txt", encoding="utf-8") as file:
            text = file.read().split("\n")
        with open(f"{name}.colours", encoding="utf-8") as file:
            layers = file.read().split("\n")
    except (OSError, UnicodeDecodeError) as error:
        raise Failure(f"{name}: {error}") from None
    sections = {}
    for at in range(0, 3 * (ROWS + 1), ROWS + 1):
        header = layers[at] if at < len(layers) else ""
        sections[header] = [row.ljust(COLUMNS, ".") for row in layers[at + 1:at + 1 + ROWS]]
    if sorted(sections) != ["background", "blink", "foreground"] or \
            any(len(rows) != ROWS for rows in sections.values()):
        raise Failure(f"{name}.colours: not the three sections of {ROWS} rows")
    if len(text) < ROWS or any(len(row) > COLUMNS for row in text[:ROWS]):
        raise Failure(f"{name}.txt: not {ROWS} rows of at most {COLUMNS} cells")
    screen = []
    for r in range(ROWS):
        characters = text[r].ljust(COLUMNS)
        cells = []
        for c in range(COLUMNS):
            foreground, background = sections["foreground"][r][c], sections["background"][r][c]
            try:
                cells.append((characters[c], 0 if foreground == "." else int(foreground, 16),
                              0 if background == "." else int(background, 16)))
            except ValueError:
                raise Failure(f"{name}.colours: row {r + 1}, column {c + 1}: no colour") from None
        screen.append(cells)
    return screen


def parse_region(value):
    """COLUMN,ROW,WIDTH,HEIGHT, checked against the screen."""
    try:
        column, row, width, height = (int(n) for n in value.split(","))
    except ValueError:
        raise Failure(f"region {value!r}: not COLUMN,ROW,WIDTH,HEIGHT") from None
    if min(column, row, width, height) < 1 or column + width - 1 > COLUMNS or \
            row + height - 1 > ROWS:
        raise Failure(f"region {value}: not within the {COLUMNS}x{ROWS} screen")
    return column, row, width, height


def parse_colour(value):
    try:
        colour = int(value, 16) if len(value) == 1 else int(value)
    except ValueError:
        colour = -1
    if not 0 <= colour <= 15:
        raise Failure(f"padding {value!r}: not a colour number 0-15")
    return colour


def draw(glyphs, screen, region, size, padding=TRANSPARENT):
    """The square image as rows of palette indexes."""
    column, row, width, height = region
    scale = min(size // (width * WIDTH), size // (height * HEIGHT))
    if scale < 1:
        raise Failure(f"a region of {width}x{height} cells is {width * WIDTH}x{height * HEIGHT} "
                      f"pixels, larger than {size}")
    left = (size - width * WIDTH * scale) // 2
    top = (size - height * HEIGHT * scale) // 2
    image = [[padding] * size for _ in range(size)]
    for r in range(height):
        for c in range(width):
            character, foreground, background = screen[row - 1 + r][column - 1 + c]
            rows = glyphs.get(ord(character))
            if rows is None:
                raise Failure(f"the font has no glyph for U+{ord(character):04X} "
                              f"(row {row + r}, column {column + c})")
            for y in range(HEIGHT * scale):
                bits = rows[y // scale]
                line = image[top + r * HEIGHT * scale + y]
                x0 = left + c * WIDTH * scale
                for x in range(WIDTH * scale):
                    lit = bits >> (WIDTH - 1 - x // scale) & 1
                    line[x0 + x] = foreground if lit else background
    return image


def png(image, transparent):
    """A deterministic PNG of palette indexes: no time, no text, fixed compression."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    size = len(image)
    palette = b"".join(struct.pack(">I", rgb)[1:] for rgb in PALETTE)
    raw = b"".join(b"\0" + bytes(line) for line in image)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0))
    if transparent:
        out += chunk(b"PLTE", palette + b"\0\0\0") + chunk(b"tRNS", b"\xff" * 16 + b"\0")
    else:
        out += chunk(b"PLTE", palette)
    return out + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main(argv):
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        usage="%(prog)s FONT SCREEN COLUMN,ROW,WIDTH,HEIGHT SIZE OUT.png [--padding COLOUR]")
    parser.add_argument("font")
    parser.add_argument("screen")
    parser.add_argument("region")
    parser.add_argument("size", type=int)
    parser.add_argument("out")
    parser.add_argument("--padding", help="a colour number 0-15 (default: transparent)")
    args = parser.parse_args(argv)
    try:
        padding = TRANSPARENT if args.padding is None else parse_colour(args.padding)
        region = parse_region(args.region)
        image = draw(read_font(args.font), read_screen(args.screen), region, args.size, padding)
        data = png(image, padding == TRANSPARENT)
        with open(args.out, "wb") as out:
            out.write(data)
    except (Failure, OSError) as error:
        sys.exit(f"screen_icon.py: {error}")


if __name__ == "__main__":
    main(sys.argv[1:])
