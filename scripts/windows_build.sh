#!/usr/bin/env bash
# The Windows program, melvoran.exe, cross-built with MinGW-w64: its libcurl, TagLib and utf8proc
# first (windows_curl.sh, windows_taglib.sh and windows_utf8proc.sh, each made once per machine
# and version), then the Windows tree with its tests. Argument: the build folder (default build);
# the tree goes to windows/program in it, the program to windows/program/app/melvoran.exe. Set
# MELVORAN_RESOLVER_HOST to build with an audio resolver host, as for the Linux build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install_missing.sh
source scripts/compiler_cache.sh

build="${1:-build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
out="$build/windows"

install_missing g++-mingw-w64-x86-64-posix cmake ninja-build pkg-config libboost1.81-dev \
    doctest-dev librsvg2-bin icoutils
bash scripts/windows_curl.sh "$build"
bash scripts/windows_taglib.sh "$build"
bash scripts/windows_utf8proc.sh "$build"

# The toolchain file keeps finds in the MinGW-w64 sysroot, and /usr/include holds Linux headers
# too: of it, only the header-only libraries are offered, Boost (for Boost.JSON) and doctest.
headers="$out/headers"
mkdir -p "$headers"
ln -sfn /usr/include/boost "$headers/boost"
ln -sfn /usr/include/doctest "$headers/doctest"

# The libraries by their own folders in the machine's cache, which the finds take as their roots.
settings=(
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    -DCURL_DIR="$(realpath "$out/curl")/lib/cmake/CURL"
    -DMELVORAN_WINDOWS_TAGLIB="$(realpath "$out/taglib")"
    -DMELVORAN_WINDOWS_UTF8PROC="$(realpath "$out/utf8proc")"
    "${compiler_cache[@]}"
    -DBoost_INCLUDE_DIR="$headers" -DDOCTEST_INCLUDE_DIR="$headers"
)
[[ -n "${MELVORAN_RESOLVER_HOST:-}" ]] && settings+=("-DMELVORAN_RESOLVER_HOST=$MELVORAN_RESOLVER_HOST")
[[ -n "${MELVORAN_MUSIC_HOST:-}" ]] && settings+=("-DMELVORAN_MUSIC_HOST=$MELVORAN_MUSIC_HOST")
cmake -S . -B "$out/program" -G Ninja --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" \
    "${settings[@]}"
cmake --build "$out/program" -j"$(nproc)"
echo "Windows program: $out/program/app/melvoran.exe"
