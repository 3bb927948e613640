#!/usr/bin/env python3
"""Makes a built site installable and playable offline:

    offline.py SITE

- draws each icon that SITE/manifest.webmanifest names (icon-192.png and so
  on, at the size it gives) from a region of a screen of the programs' own,
  in the site's font (SITE/vga9x16.font), with tools/screen_icon.py;
- writes into the site's service worker (SITE/service-worker.js) the
  version it keeps: every file of the site (but the worker, and names
  beginning with a dot) with its hash, the first 128 bits of its SHA-256,
  and the version, named from those.

Run it last, over the finished site: a file changed afterwards is not the
version the worker keeps, and the worker does not install. Python's
standard library alone. It stops with a message naming what is wrong.
"""
import hashlib
import json
import os
import re
import sys

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(PROJECT, "tools"))
import screen_icon  # noqa: E402

WORKER = "service-worker.js"
# The icons show the block letter Q of notice's banner (the maker's name),
# black around it, each font pixel a square of whole pixels.
ICON_SCREEN = os.path.join(PROJECT, "notice", "tests", "fixtures", "page1")
ICON_REGION = "17,3,9,5"
ICON_PADDING = 0
# The one line of the worker that holds its version.
SITE_LINE = re.compile(r"^const SITE = .*$", re.MULTILINE)
# What the worker can ask for as it stands, with no escapes.
PLAIN_NAME = re.compile(r"^[A-Za-z0-9_][A-Za-z0-9._-]*$")


class Failure(Exception):
    """What is wrong with the site, said to the user."""


def draw_icons(site):
    """Each icon the manifest names, drawn at its size."""
    try:
        with open(os.path.join(site, "manifest.webmanifest"), encoding="utf-8") as file:
            icons = json.load(file)["icons"]
    except (OSError, ValueError, KeyError) as error:
        raise Failure(f"{site}/manifest.webmanifest: no list of icons ({error})") from None
    glyphs = screen_icon.read_font(os.path.join(site, "vga9x16.font"))
    screen = screen_icon.read_screen(ICON_SCREEN)
    region = screen_icon.parse_region(ICON_REGION)
    for icon in icons:
        size = re.fullmatch(r"(\d+)x\1", icon.get("sizes", ""))
        if not size or not PLAIN_NAME.match(icon.get("src", "")):
            raise Failure(f"manifest.webmanifest: an icon not of a plain name and a square size: {icon}")
        image = screen_icon.draw(glyphs, screen, region, int(size[1]), ICON_PADDING)
        with open(os.path.join(site, icon["src"]), "wb") as out:
            out.write(screen_icon.png(image, transparent=False))


def site_files(site):
    """Each file's name in the site, with '/' between folders, and its hash;
    the worker and names that begin with a dot left out."""
    files = {}
    for folder, folders, names in os.walk(site):
        folders[:] = sorted(name for name in folders if not name.startswith("."))
        for name in sorted(names):
            path = os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/")
            if name.startswith(".") or path == WORKER:
                continue
            if not all(PLAIN_NAME.match(part) for part in path.split("/")):
                raise Failure(f"{site}/{path}: a name the worker cannot ask for as it stands")
            with open(os.path.join(folder, name), "rb") as file:
                files[path] = hashlib.sha256(file.read()).hexdigest()[:32]
    return files


def version_of(files):
    """The version's name: the hash of the list of files and their hashes."""
    listing = "".join(f"{path} {digest}\n" for path, digest in sorted(files.items()))
    return hashlib.sha256(listing.encode()).hexdigest()[:16]


def write_version(site, files):
    """Writes the version of `files` into the site's worker; returns its name."""
    path = os.path.join(site, WORKER)
    with open(path, encoding="utf-8") as file:
        worker = file.read()
    if len(SITE_LINE.findall(worker)) != 1:
        raise Failure(f"{path}: not one line 'const SITE = ...' to write the version into")
    version = version_of(files)
    site_value = json.dumps({"version": version, "files": files}, sort_keys=True)
    worker = SITE_LINE.sub(lambda _: f"const SITE = {site_value};", worker)
    with open(path, "w", encoding="utf-8") as out:
        out.write(worker)
    return version


def main(argv):
    if len(argv) != 1:
        sys.exit(__doc__.split("\n\n")[1])
    site = argv[0]
    try:
        if not os.path.isdir(site):
            raise Failure(f"{site}: no folder")
        draw_icons(site)
        files = site_files(site)
        version = write_version(site, files)
    except (Failure, screen_icon.Failure, OSError) as error:
        sys.exit(f"offline.py: {error}")
    print(f"offline.py: {len(files)} files kept as version {version}")


if __name__ == "__main__":
    main(sys.argv[1:])
