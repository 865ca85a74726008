#!/usr/bin/env bash
# Builds the .deb from the build tree given (build/ by default, relative to where the script is
# called from or absolute), building the tree first, installs it, and starts the installed program
# once, offscreen: it must come up and keep running until stopped. The package is removed again.
# Then the Windows zip beside it, by scripts/windows_zip.sh.
set -euo pipefail
build="$(realpath -m -- "${1:-$(dirname "$0")/../build}")"
cd "$(dirname "$0")/.."

# cpack, dpkg-shlibdeps (for Depends), file and strip; the build's own come with dev.sh.
packages=(cmake dpkg-dev file binutils)
source scripts/install_missing.sh
install_missing "${packages[@]}"
bash scripts/dev.sh build "$build"

(cd "$build" && cpack -G DEB)
deb="$(ls -t "$build"/melvoran_*.deb | head -n 1)" # the one just made, should older ones lie there
dpkg-deb -f "$deb" Depends Recommends
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb"
trap 'as_root dpkg -r melvoran >/dev/null' EXIT

test -f /usr/share/applications/io.github.melvoran.Melvoran.desktop
test -f /usr/share/metainfo/io.github.melvoran.Melvoran.metainfo.xml
test -f /usr/share/icons/hicolor/scalable/apps/io.github.melvoran.Melvoran.svg
test -f /usr/share/man/man1/melvoran.1.gz
# The command line needs no display.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/melvoran --version

scratch=$(mktemp -d)
status=0
(cd "$scratch" && QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/melvoran) || status=$?
rm -rf "$scratch"
if [[ $status -ne 124 ]]; then
    echo "the installed program exited with status $status instead of running" >&2
    exit 1
fi
echo "installed package started and ran until stopped"

bash scripts/windows_zip.sh "$build"
