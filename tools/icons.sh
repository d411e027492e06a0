#!/usr/bin/env bash
# Draws the PNG sizes of the program's icon from dist/icons/harmodyne.svg into
# dist/icons/ (they are kept in the repository, so the build needs no SVG
# renderer). Run it after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v rsvg-convert >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends librsvg2-bin
fi
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" dist/icons/harmodyne.svg -o "dist/icons/harmodyne-$size.png"
done
