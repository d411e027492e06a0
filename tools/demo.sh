#!/usr/bin/env bash
# Sets everything up and runs the program against the built-in demo vehicle.
# Without a display it runs on a virtual X server (Xvfb); end it with Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target harmodyne hd-data-files

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/harmodyne --port demo "$@"
fi
echo "No display found: running on a virtual X server (1280x1024); end with Ctrl+C."
exec xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/harmodyne --port demo "$@"
