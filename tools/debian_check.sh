#!/usr/bin/env bash
# The Debian package in a clean Debian 12 root, by hand (not part of CI):
#   tools/debian_check.sh [BUILD_DIR] [ROOT_DIR] [OUT_DIR]
# Builds the package (cpack -G DEB, installed below /usr), makes a clean
# Debian 12 root with debootstrap (unless ROOT_DIR already holds one), installs
# the package there with apt-get, runs the installed harmodyne-cli and the
# installed program under Xvfb from another folder, takes pictures of the main
# screen and of the fault list into OUT_DIR, and runs desktop-file-validate
# and lintian. Needs root (debootstrap, chroot) and Debian's mirror.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
root=${2:-/var/tmp/harmodyne-deb12}
out=$(realpath -m "${3:-debian-check}")
mkdir -p "$out"

tools/setup.sh
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  debootstrap lintian desktop-file-utils >/dev/null

# A build folder of its own unless one is given; the package installs below
# /usr whatever prefix the build was made for.
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DHARMODYNE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/harmodyne_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/harmodyne_*.deb)
echo "== package: $deb"

echo "== desktop-file-validate"
desktop-file-validate dist/harmodyne.desktop
echo "== lintian"
lintian --fail-on error "$deb"

[ -x "$root/usr/bin/apt-get" ] ||
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
mounts=(proc sys dev)
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
cleanup() { for m in "${mounts[@]}"; do umount "$root/$m" 2>/dev/null || true; done; }
trap cleanup EXIT
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "== apt-get install ./$(basename "$deb") in $root"
cp "$deb" "$root/tmp/"
in_root apt-get update -q
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./tmp/$(basename "$deb")"

echo "== harmodyne-cli --port demo --json identify 01, from another folder"
in_root sh -c 'mkdir -p /home/mechanic && cd /home/mechanic && HOME=/home/mechanic harmodyne-cli --port demo --json identify 01' |
  tee "$out/identify-01.json"

echo "== harmodyne --port demo under Xvfb, from another folder"
# The tools to drive and photograph the screen, installed after the check
# above, which the package alone had to pass.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  xvfb xauth xdotool x11-apps >/dev/null
cp tools/debian_check_screens.sh "$root/tmp/"
in_root sh -c 'mkdir -p /home/mechanic && cd /home/mechanic && HOME=/home/mechanic xvfb-run -a -s "-screen 0 800x600x24" sh /tmp/debian_check_screens.sh /tmp/screens'
for picture in "$root"/tmp/screens/*.xwd; do
  convert "xwd:$picture" "$out/$(basename "${picture%.xwd}").png"
done
ls "$out"
