#!/usr/bin/env bash
# Sets everything up and runs every test: the normal build, then the plain-C++
# layers again under AddressSanitizer with UndefinedBehaviorSanitizer (with the
# fuzz targets' corpora), and under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
python3 tools/check_layers.py
tools/check_format.sh

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The fuzz targets replay their corpora here, so an input that once failed
# fails the run again.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DHARMODYNE_WITH_QT=OFF -DHARMODYNE_SANITIZE=address,undefined -DHARMODYNE_FUZZ_REPLAY=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The threads of the link, the simulator and the session under ThreadSanitizer.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DHARMODYNE_WITH_QT=OFF -DHARMODYNE_SANITIZE=thread
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs"

# The dispatcher and every screen with their session threads under
# ThreadSanitizer. Debian's Qt is not instrumented: its modules are left out of
# the reports, which still catch races in our code.
cmake -S . -B build-tsan-qt -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHARMODYNE_SANITIZE=thread
qt_tests=(dispatcher_tests screens_tests app_shell_tests option_screens_tests report_tests help_tests)
cmake --build build-tsan-qt -j "$jobs" --target "${qt_tests[@]}" Res800 Res1024 Res1280
for tests in "${qt_tests[@]}"; do
  TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1" "build-tsan-qt/bin/$tests"
done
