#!/usr/bin/env bash
# Builds the .deb from an existing build tree, installs it, and starts the installed program
# once, offscreen: it must come up and keep running until stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/melvoran_*.deb)
dpkg-deb -f "$deb" Depends Recommends
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb"

test -f /usr/share/applications/io.github.melvoran.Melvoran.desktop
test -f /usr/share/metainfo/io.github.melvoran.Melvoran.metainfo.xml
test -f /usr/share/icons/hicolor/scalable/apps/io.github.melvoran.Melvoran.svg

scratch=$(mktemp -d)
status=0
(cd "$scratch" && QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/melvoran) || status=$?
rm -rf "$scratch"
dpkg -r melvoran >/dev/null
if [[ $status -ne 124 ]]; then
    echo "the installed program exited with status $status instead of running" >&2
    exit 1
fi
echo "installed package started and ran until stopped"
