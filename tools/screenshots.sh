#!/usr/bin/env bash
# Takes pictures of the main screen at the three window sizes on a virtual X
# server: tools/screenshots.sh BUILD_DIR OUTPUT_DIR. Each run uses a copy of
# the program with its own configuration file, so the build's stays untouched.
set -euo pipefail
build=${1:-build}
out=${2:-screenshots}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build"/bin/harmodyne "$build"/bin/libRes*.so "$work"/

for size in 800x600 1024x768 1280x1024; do
  width=${size%x*} height=${size#*x}
  printf '[Konfiguracja]\nWidth=%s\nHeight=%s\n' "$width" "$height" >"$work/harmodyne.ini"
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$1"/harmodyne --port demo & program=$!
    sleep 2
    import -window root -crop "$2x$3+$(((1280 - $2) / 2))+$(((1024 - $3) / 2))" +repage "$4"
    kill "$program"' _ "$work" "$width" "$height" "$out/main-$size.png"
  echo "$out/main-$size.png"
done
