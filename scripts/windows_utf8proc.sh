#!/usr/bin/env bash
# utf8proc for the Windows program: the source of Debian's utf8proc at the very version the Linux
# build links, built with MinGW-w64 as a static library. Argument: the build folder (default
# build); the library goes to windows/utf8proc in it (include/, lib/ and the pkg-config file the
# Windows tree finds it by, lib/pkgconfig/libutf8proc.pc), the source and its build beside it.
# Done once per version: an install made with the same version, settings and toolchain file is
# kept.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install_missing.sh
source scripts/debian_source.sh

build="${1:-build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
out="$build/windows"
prefix="$out/utf8proc"
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"

install_missing libutf8proc-dev
read -r package version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' \
    libutf8proc-dev)

# The library alone: its tests would download Unicode's test files (Debian's build runs them on
# its unicode-data).
settings=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DUTF8PROC_ENABLE_TESTING=OFF)
# Written last, so that an install cut short is not taken for a finished one.
stamp="$prefix/built-from"
wanted="$(printf '%s\n' "$package $version" "${settings[@]}" "$(sha256sum <"$toolchain")")"
if [[ -f "$stamp" && "$(<"$stamp")" == "$wanted" ]]; then
    echo "utf8proc for Windows: $package $version, already in $prefix"
    exit 0
fi

install_missing g++-mingw-w64-x86-64-posix cmake ninja-build dpkg-dev debian-archive-keyring

log="$out/utf8proc.log"
rm -rf "$prefix" "$out/utf8proc-build"
debian_source libutf8proc-dev "$out/utf8proc-src"

quiet cmake -S "$source_tree" -B "$out/utf8proc-build" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${settings[@]}"
quiet cmake --build "$out/utf8proc-build" -j2
quiet cmake --install "$out/utf8proc-build"
echo "$wanted" >"$stamp"
echo "utf8proc for Windows: $package $version, built into $prefix"
