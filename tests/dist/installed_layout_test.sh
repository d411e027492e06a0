#!/usr/bin/env bash
# The installed layout: `cmake --install` of the build into a fresh prefix; the
# installed programs, started from another folder, find their read-only files
# in share/harmodyne and the screen resource libraries in their private
# library folder, and write nothing beside themselves.
# Usage: installed_layout_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
home=$(mktemp -d)
trap 'rm -rf "$prefix" "$home"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
chmod -R a-w "$prefix"  # as an installation in /usr is for a user

# Only the three programs go to bin; none of the tests or benchmarks.
programs=$(ls "$prefix/bin" | tr '\n' ' ')
[ "$programs" = "harmodyne harmodyne-cli harmodyne-sim " ] || fail "bin holds: $programs"
for file in share/harmodyne/Codes.dat share/harmodyne/demo-vehicle.json share/harmodyne/Help.db \
            share/harmodyne/Rysunki \
            share/harmodyne/Etykiety share/applications/harmodyne.desktop \
            share/icons/hicolor/scalable/apps/harmodyne.svg share/man/man1/harmodyne-cli.1.gz \
            lib/udev/rules.d/60-harmodyne-interface.rules; do
  [ -e "$prefix/$file" ] || fail "$file is missing"
done
# The screen resource libraries lie in the folder the manual page names.
named=$(zcat "$prefix/share/man/man1/harmodyne.1.gz" | grep -B1 '^the screen resource libraries$' |
        sed -n 's|^\.I /usr/||p')
libraries=$(find "$prefix" -name 'libRes*.so' | sort | tr '\n' ' ')
[ "$libraries" = "$prefix/${named}libRes1024.so $prefix/${named}libRes1280.so $prefix/${named}libRes800.so " ] ||
  fail "screen resource libraries: $libraries, the manual page names /usr/$named"

cd "$home"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
# The fault texts come from the installed Codes.dat, the vehicle from the
# installed demo-vehicle.json.
faults=$("$prefix/bin/harmodyne-cli" --port demo --simulated-time --json faults 01)
grep -q '"1. 16684 - Wykryto wypadanie zapłonów' <<<"$faults" || fail "fault texts: $faults"
# The main screen, with the installed screen resource library.
painted=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/harmodyne" --port demo --exit-after-first-paint)
grep -q '^first-paint' <<<"$painted" || fail "the program did not paint its main screen"
echo "ok: installed under $prefix"
