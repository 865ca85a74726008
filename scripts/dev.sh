#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds, and then starts the program ("run") or passes the tests
# ("test"); "setup" only installs what is missing, "build" stops after building. The build tree is
# build/ or the folder given after the command, relative to where the script is called from or
# absolute. Set MELVORAN_RESOLVER_HOST to build with an audio resolver host.
set -euo pipefail
tree="$(realpath -m -- "${2:-$(dirname "$0")/../build}")"
cd "$(dirname "$0")/.."

# What the whole tree needs to configure, build and pass its tests (ctest validates the desktop files).
packages=(
    cmake g++ make pkg-config
    qt6-base-dev libcurl4-openssl-dev libboost-json1.81-dev libcpp-httplib-dev libssl-dev openssl
    libtag1-dev # the songs' tags
    libutf8proc-dev # where long names are cut
    doctest-dev # the engine's unit tests, on Linux and for Windows
    librsvg2-bin desktop-file-utils appstream
    fonts-wqy-microhei
    curl # the yardstick of the benchmark, whose smoke test ctest runs
)

source scripts/install_missing.sh
source scripts/timed.sh

build() {
    source scripts/compiler_cache.sh
    local settings=("${compiler_cache[@]}")
    [[ -n "${MELVORAN_RESOLVER_HOST:-}" ]] && settings+=("-DMELVORAN_RESOLVER_HOST=$MELVORAN_RESOLVER_HOST")
    [[ -n "${MELVORAN_MUSIC_HOST:-}" ]] && settings+=("-DMELVORAN_MUSIC_HOST=$MELVORAN_MUSIC_HOST")
    timed "configure $tree" cmake -S . -B "$tree" "${settings[@]}"
    timed "build $tree" cmake --build "$tree" -j"$(nproc)"
}

case "${1:-}" in
setup)
    install_missing "${packages[@]}"
    ;;
build)
    install_missing "${packages[@]}"
    build
    ;;
run)
    install_missing "${packages[@]}"
    build
    exec "$tree/app/melvoran"
    ;;
test)
    install_missing "${packages[@]}"
    build
    QT_QPA_PLATFORM=offscreen timed "suite in $tree" \
        ctest --test-dir "$tree" --output-on-failure -j"$(nproc)"
    ;;
*)
    echo "usage: $0 setup | build [folder] | run [folder] | test [folder]" >&2
    exit 2
    ;;
esac
