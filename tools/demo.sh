#!/usr/bin/env bash
# Sets everything up and runs the program against the built-in demo vehicle.
# For now: the simulator served over RFC 2217, and a smoke check that reads the
# demo vehicle's blink codes through it and through the in-process demo port.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target harmodyne-sim harmodyne-smoke

scale=${HARMODYNE_TIME_SCALE:-10}
echo "== in-process demo interface (time x$scale)"
build/bin/harmodyne-smoke --port demo --time-scale "$scale"

echo "== harmodyne-sim over RFC 2217 (time x$scale)"
coproc SIM { exec build/bin/harmodyne-sim --time-scale "$scale" --once; }
read -r line <&"${SIM[0]}"
echo "$line"
build/bin/harmodyne-smoke --port "${line##* on }" --time-scale "$scale"
wait "$SIM_PID"
