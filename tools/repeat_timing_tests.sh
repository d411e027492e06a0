#!/usr/bin/env bash
# Runs the suites that depend on timing ROUNDS times in a row in one build
# folder while a second copy of them runs beside, as on a loaded CI machine.
# Stops at the first failing round. Usage: tools/repeat_timing_tests.sh BUILD [ROUNDS]
# (LABELS=REGEX for a build of only some suites)
set -uo pipefail
build=${1:?build folder}
rounds=${2:-20}
labels=${LABELS:-'^(link|kw1281|kwp2000|session|sim|cli|dispatcher|screens)_tests$'}
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
export TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1"

run() { ctest --test-dir "$build" -L "$labels" -j "$(nproc)" "$@"; }

(while true; do run >/dev/null 2>&1; done) &
beside=$!
trap 'kill $beside 2>/dev/null; pkill -P $beside 2>/dev/null' EXIT

for round in $(seq "$rounds"); do
  start=$SECONDS
  if ! run --output-on-failure >"$build/round.log" 2>&1; then
    echo "round $round of $rounds failed:"
    grep -E "Failed|\*\*\*" "$build/round.log"
    exit 1
  fi
  echo "round $round of $rounds passed ($(grep -o 'out of [0-9]*' "$build/round.log"), $((SECONDS - start)) s)"
done
