#!/usr/bin/python3
"""Writes web/wordmark.svg (dark letters) and web/wordmark-light.svg (white letters): the product
name as one outlined path, "vellum" and "tide" either side of the two-dot colon of the mark.
The letters are DejaVu Sans Condensed Bold (Bitstream Vera licence), converted to outlines so the
files need no font. Needs Debian's python3-fonttools and fonts-dejavu-core.
Run: /usr/bin/python3 tools/images/build-wordmarks.py"""
import os

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"
WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web")

SIZE = 30.0         # font size in view-box units
TRACKING = -0.02    # letter spacing in em
BASELINE = 39.9     # the lower dot sits on the baseline
COLON_X = 106.8
DOT_R = 3.9
GAP = 3.9           # space between the colon's dots and the letters
ACCENT = "#ffcc00"


def number(value):
    text = "%.2f" % value
    return text.rstrip("0").rstrip(".") if "." in text else text


class Letters:
    def __init__(self):
        self.font = TTFont(FONT)
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.scale = SIZE / self.font["head"].unitsPerEm

    def advance(self, char):
        return self.font["hmtx"][self.cmap[ord(char)]][0] * self.scale + TRACKING * SIZE

    def width(self, word):
        return sum(self.advance(c) for c in word) - TRACKING * SIZE

    def path(self, word, x):
        pen = SVGPathPen(self.glyphs, ntos=number)
        for char in word:
            flip = TransformPen(pen, (self.scale, 0, 0, -self.scale, x, BASELINE))
            self.glyphs[self.cmap[ord(char)]].draw(flip)
            x += self.advance(char)
        return pen.getCommands()


def wordmark(ink, labelled):
    letters = Letters()
    left = letters.path("vellum", COLON_X - DOT_R - GAP - letters.width("vellum"))
    right = letters.path("tide", COLON_X + DOT_R + GAP)
    label = ' role="img" aria-label="Vellumtide"' if labelled else ""
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -2 208 52"%s>' % label
        + '<path fill="%s" d="%s %s"/>' % (ink, left, right)
        + '<circle cx="%s" cy="20.5" r="%s" fill="%s"/>' % (number(COLON_X), number(DOT_R), ink)
        + '<circle cx="%s" cy="36" r="%s" fill="%s"/>' % (number(COLON_X), number(DOT_R), ACCENT)
        + "</svg>\n"
    )


def main():
    for name, ink, labelled in (("wordmark.svg", "#0b0b0e", False), ("wordmark-light.svg", "#ffffff", True)):
        with open(os.path.join(WEB, name), "w", encoding="utf-8") as f:
            f.write(wordmark(ink, labelled))
        print("wrote web/" + name)


if __name__ == "__main__":
    main()
