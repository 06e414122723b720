#!/usr/bin/env python3
"""Draws the WordPress plugin's pictures into ../lumarail/data with ImageMagick's convert.

The glyph is a picture frame with a mountain and a sun over three slide dots; the upload
picture is an arrow over a tray. Run it again after changing the shapes or colours.
"""
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "lumarail", "data")

MENU_GREY = "#a7aaad"   # admin menu and toolbar icons on the dark bar
EDITOR_GREY = "#50575e"  # editor toolbar buttons on the light bar
BLUE = "#2271b1"         # admin accent colour


def slider_glyph(size, color, x0=0.0):
    """Draw commands for the slider glyph in a square of `size` pixels starting at x0."""
    u = size / 20.0

    def p(x, y):
        return "%.2f,%.2f" % (x0 + x * u, y * u)

    w = max(1.0, 1.6 * u)
    return [
        "-fill", "none", "-stroke", color, "-strokewidth", "%.2f" % w,
        "-draw", "roundrectangle %s %s %.2f,%.2f" % (p(2, 2.5), p(18, 14.5), 1.5 * u, 1.5 * u),
        "-stroke", "none", "-fill", color,
        "-draw", "polygon %s %s %s %s %s" % (p(3.5, 13.5), p(8, 7.5), p(11, 11), p(13, 9), p(16.5, 13.5)),
        "-draw", "circle %s %s" % (p(13.5, 6), p(15, 6)),
        "-draw", "circle %s %s" % (p(6, 17.5), p(7.2, 17.5)),
        "-draw", "circle %s %s" % (p(10, 17.5), p(11.2, 17.5)),
        "-draw", "circle %s %s" % (p(14, 17.5), p(15.2, 17.5)),
    ]


def upload_glyph(size, color, x0=0.0):
    u = size / 16.0

    def p(x, y):
        return "%.2f,%.2f" % (x0 + x * u, y * u)

    return [
        "-stroke", "none", "-fill", color,
        "-draw", "polygon %s %s %s %s %s %s %s" % (
            p(8, 1), p(13, 6.5), p(10, 6.5), p(10, 11), p(6, 11), p(6, 6.5), p(3, 6.5)),
        "-draw", "rectangle %s %s" % (p(1.5, 12.5), p(14.5, 14.5)),
    ]


def convert(width, height, draws, out):
    subprocess.run(["convert", "-size", "%dx%d" % (width, height), "xc:none", "-antialias"]
                   + draws + [out], check=True)


def main():
    os.makedirs(DATA, exist_ok=True)
    convert(20, 20, slider_glyph(20, MENU_GREY), os.path.join(DATA, "icon.png"))
    convert(32, 32, slider_glyph(32, BLUE), os.path.join(DATA, "icons32.png"))
    convert(32, 16, slider_glyph(16, MENU_GREY) + upload_glyph(16, BLUE, 16),
            os.path.join(DATA, "icons.png"))
    # The editor's GIF has one transparent colour and no partial transparency: draw over the
    # toolbar's own background so that the edges blend with it.
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "icon0.png")
        convert(20, 20, slider_glyph(20, EDITOR_GREY), png)
        subprocess.run(["convert", png, "-background", "#f6f7f7", "-alpha", "remove",
                        "-transparent", "#f6f7f7", "-colors", "16",
                        os.path.join(DATA, "icon0.gif")], check=True)
    for name in ("icon.png", "icons32.png", "icons.png"):
        path = os.path.join(DATA, name)
        subprocess.run(["convert", path, "-strip", "-define", "png:exclude-chunks=date,time", path], check=True)


if __name__ == "__main__":
    main()
