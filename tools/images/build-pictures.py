#!/usr/bin/python3
"""Writes the raster pictures of web/:
  icon-192.png, icon-512.png  the mark of web/favicon.svg as RGBA images,
  img/sns/<name>.webp         six neutral 96 x 96 share icons,
  ex/<name>.webp              the sixteen stickers: flat illustrations cut out on a transparent
                              background with a white sticker edge, at their fixed pixel sizes.
Each picture is drawn as SVG (stickers.py) and rendered with rsvg-convert (librsvg2-bin), then
encoded with cwebp (webp). Run: /usr/bin/python3 tools/images/build-pictures.py"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stickers  # noqa: E402

WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web")

SHARE_ICONS = {  # name: initial shown on the neutral tile
    "facebook": "f",
    "line": "L",
    "linkedin": "in",
    "reddit": "r",
    "threads": "@",
    "x": "X",
}


def render_png(svg_path, png_path, width, height):
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-o", png_path, svg_path], check=True)


def encode_webp(png_path, webp_path):
    subprocess.run(["cwebp", "-quiet", "-q", "86", "-alpha_q", "100", "-m", "6", png_path, "-o", webp_path],
                   check=True)


def share_icon_svg(initial):
    size = 46 if len(initial) == 1 else 38
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 96 96">'
        '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#3a3a42"/><stop offset="1" stop-color="#1d1d22"/></linearGradient></defs>'
        '<circle cx="48" cy="48" r="44" fill="url(#g)"/>'
        '<circle cx="48" cy="48" r="43.5" fill="none" stroke="#ffffff" stroke-opacity=".14"/>'
        '<text x="48" y="48" dy=".35em" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" '
        'font-size="%d" fill="#f4f4f2">%s</text></svg>' % (size, initial)
    )


def write_webp(svg_text, width, height, webp_path, work):
    svg = os.path.join(work, "picture.svg")
    png = os.path.join(work, "picture.png")
    with open(svg, "w", encoding="utf-8") as f:
        f.write(svg_text)
    render_png(svg, png, width, height)
    encode_webp(png, webp_path)


def main():
    favicon = os.path.join(WEB, "favicon.svg")
    for size in (192, 512):
        render_png(favicon, os.path.join(WEB, "icon-%d.png" % size), size, size)

    os.makedirs(os.path.join(WEB, "img", "sns"), exist_ok=True)
    os.makedirs(os.path.join(WEB, "ex"), exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="vt-pictures-") as work:
        for name, initial in SHARE_ICONS.items():
            write_webp(share_icon_svg(initial), 96, 96, os.path.join(WEB, "img", "sns", name + ".webp"), work)
        for name, (width, height) in stickers.SIZES.items():
            write_webp(stickers.sticker_svg(name), width, height, os.path.join(WEB, "ex", name + ".webp"), work)
    print("wrote the app icons, %d share icons and %d stickers" % (len(SHARE_ICONS), len(stickers.SIZES)))


if __name__ == "__main__":
    main()
