#!/usr/bin/env bash
# TagLib for the Windows program: the source of Debian's taglib at the very version the Linux
# build links, built with MinGW-w64 as a static library with zlib, the library alone. Argument:
# the build folder (default build); windows/taglib in it links to the library (include/, lib/ and
# the pkg-config file the Windows tree finds it by, lib/pkgconfig/taglib.pc), which is made once
# per machine (machine_cache.sh) for each version, set of settings, utf8cpp and toolchain: a later
# clone takes the install made with the same ones.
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

# Debian's build takes utf8cpp from libutfcpp-dev, not from the copy in TagLib's source; it is
# header-only, so the cross compiler is given its folder alone.
install_missing libtag1-dev libutfcpp-dev g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
read -r package version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' libtag1-dev)

settings=(
    # Release defines NDEBUG, which leaves out TagLib's debug messages on stderr, as Debian's
    # build does.
    -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS=-isystem /usr/include/utf8cpp"
    -DBUILD_SHARED_LIBS=OFF
    # Neither the tests (they would need CppUnit for Windows), the examples nor the C bindings.
    -DBUILD_TESTING=OFF -DBUILD_EXAMPLES=OFF -DBUILD_BINDINGS=OFF
    # For compressed ID3v2 frames; zlib from the MinGW-w64 sysroot, as libcurl's.
    -DWITH_ZLIB=ON
)
wanted="$(printf '%s\n' "$package $version" "${settings[@]}" \
    "$(dpkg-query -W -f='${Package} ${Version}' libutfcpp-dev)" "$(sha256sum <"$toolchain")" \
    "$(toolchain_versions libz-mingw-w64-dev)")"
if cached_install taglib "$wanted" "$out/taglib"; then
    echo "TagLib for Windows: $package $version, already in $prefix"
    exit 0
fi

build_into_cache taglib libtag1-dev
echo "TagLib for Windows: $package $version, built into $prefix"
