#!/usr/bin/env bash
# Every C++ file stands as clang-format writes it with the root .clang-format.
# With --fix, the tracked C++ files are formatted in place instead of checked.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "") mode=(--dry-run --Werror) ;;
  --fix) mode=(-i) ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format "${mode[@]}"
