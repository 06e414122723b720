#!/usr/bin/env python3
"""Builds a skin's control icon font from its SVG glyphs (a development step; the outputs are
committed under resources/templates/backgnd/<skin>/fonts/).

Usage: tools/iconfont/generate.py SKIN
Reads tools/iconfont/SKIN/eXXXX-name.svg (one glyph each, drawn on a 1000 unit square, the
code point in the file name) and writes lr-ctrl-SKIN.ttf, .woff2, .woff, .svg and .eot.
Needs Debian's python3-fontforge, eot-utils (mkeot) and woff2 (woff2_compress); run it with /usr/bin/python3.
"""
import glob
import os
import re
import subprocess
import sys

# A fixed timestamp keeps the outputs identical from one run to the next.
os.environ.setdefault("SOURCE_DATE_EPOCH", "1700000000")
import fontforge  # noqa: E402

ROOT = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(ROOT))


def build(skin):
    family = "lr-ctrl-" + skin
    out_dir = os.path.join(REPO, "resources", "templates", "backgnd", skin, "fonts")
    os.makedirs(out_dir, exist_ok=True)

    font = fontforge.font()
    font.encoding = "UnicodeBmp"
    font.fontname = family
    font.familyname = family
    font.fullname = family
    font.copyright = "Drawn for Lumarail"
    font.version = "1.0"
    font.em = 1000
    font.ascent = 800
    font.descent = 200

    sources = sorted(glob.glob(os.path.join(ROOT, skin, "e*.svg")))
    if not sources:
        sys.exit("no glyphs in " + os.path.join(ROOT, skin))
    for path in sources:
        match = re.match(r"([0-9a-f]{4})-([a-z]+)\.svg$", os.path.basename(path))
        if not match:
            sys.exit("unexpected glyph file name: " + path)
        glyph = font.createChar(int(match.group(1), 16), match.group(2))
        glyph.importOutlines(path)
        glyph.width = 1000
        glyph.removeOverlap()
        glyph.correctDirection()
        glyph.round()

    base = os.path.join(out_dir, family)
    for ext in ("ttf", "woff", "svg"):
        font.generate(base + "." + ext)
    with open(base + ".eot", "wb") as eot:
        subprocess.run(["mkeot", base + ".ttf"], stdout=eot, check=True)
    subprocess.run(["woff2_compress", base + ".ttf"], stdout=subprocess.DEVNULL, check=True)

    # Style sheets address the SVG font by the skin's name as fragment.
    with open(base + ".svg", encoding="utf-8") as f:
        svg = f.read()
    svg = re.sub(r'<font id="[^"]*"', '<font id="%s"' % skin, svg, count=1)
    svg = re.sub(r"<metadata>.*?</metadata>\s*", "", svg, flags=re.S)
    with open(base + ".svg", "w", encoding="utf-8") as f:
        f.write(svg)
    for ext in ("ttf", "woff2", "woff", "svg", "eot"):
        print(base + "." + ext, os.path.getsize(base + "." + ext))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build(sys.argv[1])
