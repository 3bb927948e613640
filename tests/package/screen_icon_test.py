#!/usr/bin/env python3
"""tools/screen_icon.py on a small font and screens of the test's own: the
pixels it draws, the scale and the padding, the PNG it writes, and the
message for each kind of wrong input. Also that every screen fixture of the
programs reads as a screen."""
import glob
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(PROJECT, "tools", "screen_icon.py")
sys.path.insert(0, os.path.dirname(TOOL))
import screen_icon  # noqa: E402

# Glyphs of 16 rows of 9 bits, the leftmost pixel in bit 8.
GLYPHS = {
    " ": [0] * 16,
    "█": [0x1FF] * 16,
    "▀": [0x1FF] * 8 + [0] * 8,
    "A": [0x100 >> (row % 9) for row in range(16)],  # a diagonal, unlike its mirror
}
RED, BLUE, YELLOW, WHITE, BLACK = 4, 1, 14, 15, 0
RGB = {n: ((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255)
       for n, rgb in enumerate(screen_icon.PALETTE)}
CLEAR = (0, 0, 0, 0)


def write_font(path, glyphs):
    with open(path, "wb") as out:
        for character, rows in glyphs.items():
            out.write(struct.pack(f"<{1 + len(rows)}H", ord(character), *rows))


def write_screen(stem, cells, blink=()):
    """A screen fixture with `cells` {(row, column): (character, fg, bg)},
    counted from 1, and blinking cells `blink`; the rest blank."""
    text = [[" "] * 80 for _ in range(25)]
    layers = {name: [["."] * 80 for _ in range(25)] for name in ("foreground", "background", "blink")}
    for (row, column), (character, foreground, background) in cells.items():
        text[row - 1][column - 1] = character
        if character != " ":
            layers["foreground"][row - 1][column - 1] = "%x" % foreground
        if background:
            layers["background"][row - 1][column - 1] = "%x" % background
    for row, column in blink:
        layers["blink"][row - 1][column - 1] = "*"
    with open(stem + ".txt", "w", encoding="utf-8") as out:
        out.write("".join("".join(row).rstrip(" ") + "\n" for row in text))
    with open(stem + ".colours", "w", encoding="utf-8") as out:
        for name in ("foreground", "background", "blink"):
            out.write(name + "\n" + "".join("".join(row).rstrip(".") + "\n" for row in layers[name]))


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def read_png(path):
    """Width, height, chunk kinds in order and the pixels as RGBA rows, with
    every chunk's CRC checked."""
    data = read_bytes(path)
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    at, kinds, chunks = 8, [], {}
    while at < len(data):
        length, = struct.unpack_from(">I", data, at)
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        crc, = struct.unpack_from(">I", data, at + 8 + length)
        assert crc == zlib.crc32(kind + body), f"bad CRC in {kind}"
        kinds.append(kind.decode())
        chunks[kind] = chunks.get(kind, b"") + body
        at += 12 + length
    width, height, depth, colour_type = struct.unpack_from(">IIBB", chunks[b"IHDR"])
    assert (depth, colour_type) == (8, 3), "not 8-bit palette indexes"
    palette = chunks[b"PLTE"]
    alpha = chunks.get(b"tRNS", b"")
    raw = zlib.decompress(chunks[b"IDAT"])
    rows = []
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        assert line[0] == 0, "a filtered row"
        rows.append([tuple(palette[3 * i:3 * i + 3]) + (alpha[i] if i < len(alpha) else 255,)
                     for i in line[1:]])
    return width, height, kinds, rows


class ScreenIcon(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.font = os.path.join(self.work.name, "test.font")
        write_font(self.font, GLYPHS)
        self.screen = os.path.join(self.work.name, "screen")
        self.out = os.path.join(self.work.name, "out.png")

    def tearDown(self):
        self.work.cleanup()

    def run_tool(self, *arguments):
        return subprocess.run([sys.executable, TOOL, self.font, self.screen, *arguments, self.out],
                              capture_output=True, text=True)

    def draw(self, region, size, *options):
        result = self.run_tool(region, str(size), *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        return read_png(self.out)

    def test_pixels_of_each_cell_in_its_colours(self):
        # Two cells, 18x16 pixels, in a PNG 18 wide: one row of padding above
        # and below; the diagonal shows each glyph the right way round.
        write_screen(self.screen, {(3, 5): ("A", YELLOW, BLUE), (3, 6): ("▀", WHITE, RED)})
        width, height, _, rows = self.draw("5,3,2,1", 18)
        self.assertEqual((width, height), (18, 18))
        self.assertEqual(rows[0], [CLEAR] * 18)
        self.assertEqual(rows[17], [CLEAR] * 18)
        for y in range(16):
            with self.subTest(row=y):
                want = [RGB[YELLOW] if x == y % 9 else RGB[BLUE] for x in range(9)]
                want += [RGB[WHITE] if y < 8 else RGB[RED]] * 9
                self.assertEqual(rows[1 + y], want)

    def test_scale_is_the_largest_whole_number_and_the_region_centred(self):
        # One cell (9x16) in 40 pixels: scale 2, 18x32, at (11, 4).
        write_screen(self.screen, {(1, 1): ("▀", RED, BLACK)})
        rows = self.draw("1,1,1,1", 40)[3]
        lit = {(x, y) for y, row in enumerate(rows) for x, pixel in enumerate(row) if pixel == RGB[RED]}
        dark = {(x, y) for y, row in enumerate(rows) for x, pixel in enumerate(row) if pixel == RGB[BLACK]}
        self.assertEqual(lit, {(x, y) for x in range(11, 29) for y in range(4, 20)})
        self.assertEqual(dark, {(x, y) for x in range(11, 29) for y in range(20, 36)})

    def test_blinking_cells_drawn_shown_and_blanks_in_their_background(self):
        write_screen(self.screen, {(25, 80): ("█", WHITE, BLACK), (25, 79): (" ", 0, RED)},
                     blink=[(25, 80)])
        rows = self.draw("79,25,2,1", 18)[3]
        self.assertEqual(rows[1], [RGB[RED]] * 9 + [RGB[WHITE]] * 9)

    def test_padding_in_a_colour_is_opaque(self):
        write_screen(self.screen, {(1, 1): ("█", WHITE, BLACK)})
        for padding in ("9", "c", "12"):
            with self.subTest(padding=padding):
                colour = int(padding, 16) if len(padding) == 1 else int(padding)
                _, _, kinds, rows = self.draw("1,1,1,1", 20, "--padding", padding)
                self.assertNotIn("tRNS", kinds)
                self.assertEqual(rows[0], [RGB[colour]] * 20)
                self.assertEqual(rows[2][:5], [RGB[colour]] * 5)

    def test_the_png_holds_no_time_and_is_the_same_every_time(self):
        write_screen(self.screen, {(1, 1): ("A", WHITE, BLUE)})
        kinds = self.draw("1,1,1,1", 16)[2]
        self.assertEqual(kinds, ["IHDR", "PLTE", "tRNS", "IDAT", "IEND"])
        first = read_bytes(self.out)
        self.draw("1,1,1,1", 16)
        self.assertEqual(read_bytes(self.out), first)

    def test_wrong_input_is_named(self):
        write_screen(self.screen, {(1, 1): ("☺", WHITE, BLUE)})
        cases = [  # (label, arguments, words of the message)
            ("off the screen to the right", ["80,1,2,1", "32"], "not within the 80x25 screen"),
            ("off the screen below", ["1,25,1,2", "32"], "not within the 80x25 screen"),
            ("no cells", ["1,1,0,1", "32"], "not within the 80x25 screen"),
            ("not four numbers", ["1,1,2", "32"], "not COLUMN,ROW,WIDTH,HEIGHT"),
            ("larger than the size", ["2,1,4,1", "35"], "36x16 pixels, larger than 35"),
            ("a glyph the font lacks", ["1,1,1,1", "16"], "no glyph for U+263A (row 1, column 1)"),
            ("a padding that is no colour", ["2,1,1,1", "16", "--padding", "16"],
             "not a colour number 0-15"),
        ]
        for label, arguments, message in cases:
            with self.subTest(label):
                result = self.run_tool(*arguments)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.out), "a PNG was written")

    def test_a_file_that_is_no_screen_is_named(self):
        write_screen(self.screen, {})
        with open(self.screen + ".colours", encoding="utf-8") as file:
            colours = file.read()
        cases = [  # (label, the .colours file, words of the message)
            ("a section missing", colours.replace("blink", "blank"), "not the three sections"),
            ("a mark that is no colour", colours.replace("foreground\n\n", "foreground\nz\n", 1),
             "row 1, column 1: no colour"),
        ]
        for label, text, message in cases:
            with self.subTest(label):
                with open(self.screen + ".colours", "w", encoding="utf-8") as out:
                    out.write(text)
                result = self.run_tool("1,1,1,1", "16")
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)

    def test_every_screen_fixture_reads_as_a_screen(self):
        fixtures = sorted(glob.glob(os.path.join(PROJECT, "*", "tests", "fixtures", "*.txt")))
        self.assertGreater(len(fixtures), 0)
        for path in fixtures:
            with self.subTest(os.path.relpath(path, PROJECT)):
                screen = screen_icon.read_screen(path[:-len(".txt")])
                self.assertEqual((len(screen), {len(row) for row in screen}), (25, {80}))


if __name__ == "__main__":
    unittest.main()
