#!/usr/bin/env bash
# Pictures of the program against the demo vehicle:
#   tools/screenshots.sh BUILD_DIR OUTPUT_DIR
# takes the main screen at the three window sizes on a virtual X server; each
# run uses a copy of the program with its own configuration file, so the
# build's stays untouched. With the screen and report tests built it also draws
# the other screens, the dialogs and two printouts offscreen (their Pictures
# tests).
#   tools/screenshots.sh --guide BUILD_DIR
# makes the pictures of the README's user guide in docs/guide/ from these.
set -euo pipefail

if [ "${1:-}" = "--guide" ]; then
  build=$(realpath "${2:-build}")
  cd "$(dirname "$0")/.."
  pictures=$(mktemp -d)
  trap 'rm -rf "$pictures"' EXIT
  tools/screenshots.sh "$build" "$pictures" >/dev/null
  mkdir -p docs/guide
  for name in main selection menu faults blocks4; do
    cp "$pictures/$name-1024x768.png" "docs/guide/$name.png"
  done
  cp "$pictures/vehicle-data-1024x768.png" docs/guide/vehicle-data.png
  pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$pictures/report-3-faults.pdf" docs/guide/printout
  ls docs/guide
  exit 0
fi

build=${1:-build}
out=$(realpath -m "${2:-screenshots}")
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

export QT_QPA_PLATFORM=offscreen HD_SCREENSHOT_DIR="$out"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}
for tests in screens_tests option_screens_tests report_tests; do
  if [ -x "$build/bin/$tests" ]; then
    "$build/bin/$tests" --gtest_filter='*Pictures*' >/dev/null
  fi
done
ls "$out"
