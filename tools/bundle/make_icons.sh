#!/usr/bin/env bash
# Renders the product mark (web/favicon.svg) into the window icons under native/icons/.
# Run after the mark changes and commit the result; the build embeds the PNGs as they are.
# Needs rsvg-convert (Debian librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../.."

mark=web/favicon.svg
out=native/icons
mkdir -p "$out"
for size in 16 24 32 48 64 128; do
  rsvg-convert --width "$size" --height "$size" --format png "$mark" --output "$out/${size}x${size}.png"
done
rsvg-convert --width 256 --height 256 --format png "$mark" --output "$out/128x128@2x.png"
