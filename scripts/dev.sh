#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds, and then starts the program ("run") or passes the tests
# ("test"); "setup" only installs what is missing. Set MELVORAN_RESOLVER_HOST to build with an
# audio resolver host.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    cmake g++ make pkg-config
    qt6-base-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev openssl
    librsvg2-bin desktop-file-utils appstream dpkg-dev file
    fonts-wqy-microhei
    curl # the yardstick of the benchmark, whose smoke test ctest runs
)

source scripts/install_missing.sh

build() {
    local settings=()
    [[ -n "${MELVORAN_RESOLVER_HOST:-}" ]] && settings+=("-DMELVORAN_RESOLVER_HOST=$MELVORAN_RESOLVER_HOST")
    [[ -n "${MELVORAN_MUSIC_HOST:-}" ]] && settings+=("-DMELVORAN_MUSIC_HOST=$MELVORAN_MUSIC_HOST")
    cmake -S . -B build "${settings[@]}"
    cmake --build build -j"$(nproc)"
}

case "${1:-}" in
setup)
    install_missing "${packages[@]}"
    ;;
run)
    install_missing "${packages[@]}"
    build
    exec build/app/melvoran
    ;;
test)
    install_missing "${packages[@]}"
    build
    QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)"
    ;;
*)
    echo "usage: $0 setup|run|test" >&2
    exit 2
    ;;
esac
