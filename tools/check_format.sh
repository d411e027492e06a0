#!/usr/bin/env bash
# Every C++ file stands as clang-format writes it with the root .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
