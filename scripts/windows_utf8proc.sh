#!/usr/bin/env bash
# utf8proc for the Windows program: the source of Debian's utf8proc at the very version the Linux
# build links, built with MinGW-w64 as a static library. Argument: the build folder (default
# build); windows/utf8proc in it links to the library (include/, lib/ and the pkg-config file the
# Windows tree finds it by, lib/pkgconfig/libutf8proc.pc), which is made once per machine
# (machine_cache.sh) for each version, set of settings and toolchain: a later clone takes the
# install made with the same ones.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install_missing.sh
source scripts/debian_source.sh
source scripts/machine_cache.sh

build="${1:-build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
out="$build/windows"
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"

install_missing libutf8proc-dev g++-mingw-w64-x86-64-posix
read -r package version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' \
    libutf8proc-dev)

# The library alone: its tests would download Unicode's test files (Debian's build runs them on
# its unicode-data).
settings=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DUTF8PROC_ENABLE_TESTING=OFF)
wanted="$(printf '%s\n' "$package $version" "${settings[@]}" "$(sha256sum <"$toolchain")" \
    "$(toolchain_versions)")"
if cached_install utf8proc "$wanted" "$out/utf8proc"; then
    echo "utf8proc for Windows: $package $version, already in $prefix"
    exit 0
fi

build_into_cache utf8proc libutf8proc-dev
echo "utf8proc for Windows: $package $version, built into $prefix"
