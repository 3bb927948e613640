#!/usr/bin/env python3
"""web/tools/offline.py on small sites of the test's own: the version it
writes into the worker (which files, their hashes, a new name for any
change, the same bytes when run again), the icons the manifest names, and
the message for each kind of wrong site."""
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(PROJECT, "web", "tools", "offline.py")

# The glyphs of the icons' region (notice's block letter Q): 16 rows of 9 bits.
GLYPHS = {" ": [0] * 16, "█": [0x1FF] * 16, "▀": [0x1FF] * 8 + [0] * 8, "▄": [0] * 8 + [0x1FF] * 8}
WORKER = "// the worker\nconst SITE = null;  // written at build time\nconsole.log(SITE);\n"
MANIFEST = {"name": "test", "icons": [{"src": "icon-192.png", "sizes": "192x192", "type": "image/png"},
                                      {"src": "icon-512.png", "sizes": "512x512", "type": "image/png"}]}


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb" if isinstance(data, bytes) else "w") as out:
        out.write(data)


def make_site(folder, worker=WORKER, manifest=MANIFEST, extra=None):
    write(os.path.join(folder, "index.html"), "<!doctype html>\n")
    write(os.path.join(folder, "page.js"), "export {};\n")
    write(os.path.join(folder, "service-worker.js"), worker)
    write(os.path.join(folder, "manifest.webmanifest"), json.dumps(manifest))
    write(os.path.join(folder, "vga9x16.font"), b"".join(
        struct.pack("<17H", ord(character), *rows) for character, rows in GLYPHS.items()))
    for name, data in (extra or {}).items():
        write(os.path.join(folder, name), data)


def run(folder):
    return subprocess.run([sys.executable, TOOL, folder], capture_output=True, text=True)


def site_value(folder):
    with open(os.path.join(folder, "service-worker.js"), encoding="utf-8") as file:
        worker = file.read()
    found = re.findall(r"^const SITE = (.*);$", worker, re.MULTILINE)
    return json.loads(found[0]), worker


def png_size(path):
    with open(path, "rb") as file:
        data = file.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR"
    return struct.unpack(">II", data[16:24])


class OfflineTool(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def built(self, **site):
        make_site(self.folder, **site)
        result = run(self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        return site_value(self.folder)

    def test_the_version_names_every_file_but_the_worker_and_dot_names(self):
        value, worker = self.built(extra={".env": "secret", ".git/config": "x", "sub/more.txt": "more"})
        files = value["files"]
        self.assertEqual(sorted(files), ["icon-192.png", "icon-512.png", "index.html", "manifest.webmanifest",
                                         "page.js", "sub/more.txt", "vga9x16.font"])
        with open(os.path.join(self.folder, "page.js"), "rb") as file:
            self.assertEqual(files["page.js"], hashlib.sha256(file.read()).hexdigest()[:32])
        self.assertRegex(value["version"], r"^[0-9a-f]{16}$")
        # The rest of the worker is as it was, and the line is the one the worker reads.
        self.assertTrue(worker.startswith("// the worker\nconst SITE = {") and worker.endswith("console.log(SITE);\n"))
        self.assertRegex(worker, r'"version": "[0-9a-f]{16}"')

    def test_any_change_is_a_new_version_and_none_the_same(self):
        first, worker = self.built()
        self.assertEqual(run(self.folder).returncode, 0)
        again, worker_again = site_value(self.folder)
        self.assertEqual(worker_again, worker, "a second run changed the worker")
        # (label, the change, whether it gives a version seen before): each
        # gives a version of its own, but the file removed again gives the
        # version from before it came.
        changes = [
            ("a byte added to a file", lambda: write(os.path.join(self.folder, "page.js"), "export {};\n\n"), False),
            ("a file added", lambda: write(os.path.join(self.folder, "new.txt"), "new"), False),
            ("a file removed", lambda: os.remove(os.path.join(self.folder, "new.txt")), True),
        ]
        seen = {first["version"]}
        for label, change, seen_before in changes:
            with self.subTest(label):
                change()
                self.assertEqual(run(self.folder).returncode, 0)
                value, _ = site_value(self.folder)
                if seen_before:
                    self.assertIn(value["version"], seen, "the version before the file came is not the same")
                else:
                    self.assertNotIn(value["version"], seen)
                seen.add(value["version"])

    def test_each_icon_the_manifest_names_at_its_size(self):
        manifest = {"icons": [{"src": "small.png", "sizes": "96x96"}, {"src": "icon-512.png", "sizes": "512x512"}]}
        value, _ = self.built(manifest=manifest)
        self.assertEqual(png_size(os.path.join(self.folder, "small.png")), (96, 96))
        self.assertEqual(png_size(os.path.join(self.folder, "icon-512.png")), (512, 512))
        self.assertIn("small.png", value["files"], "the icons are not part of the version")

    def test_a_wrong_site_says_what_is_wrong(self):
        # (label, the site, a word of the message)
        rows = [
            ("no line for the version", {"worker": "const other = 1;\n"}, "const SITE"),
            ("two lines for the version", {"worker": "const SITE = null;\nconst SITE = null;\n"}, "const SITE"),
            ("an icon not square", {"manifest": {"icons": [{"src": "a.png", "sizes": "192x100"}]}}, "square"),
            ("a manifest without icons", {"manifest": {"name": "x"}}, "icons"),
            ("an icon too small for the region", {"manifest": {"icons": [{"src": "a.png", "sizes": "32x32"}]}},
             "larger than"),
            ("a name the worker cannot ask for", {"extra": {"a page.html": "x"}}, "a page.html"),
        ]
        for label, site, word in rows:
            with self.subTest(label):
                shutil.rmtree(self.folder)
                make_site(self.folder, **site)
                result = run(self.folder)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("offline.py:", result.stderr)
                self.assertIn(word, result.stderr)
        result = run(os.path.join(self.folder, "missing"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no folder", result.stderr)


if __name__ == "__main__":
    unittest.main()
