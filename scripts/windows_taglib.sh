#!/usr/bin/env bash
# TagLib for the Windows program: the source of Debian's taglib at the very version the Linux
# build links, built with MinGW-w64 as a static library with zlib, the library alone. Argument:
# the build folder (default build); the library goes to windows/taglib in it (include/, lib/ and
# the pkg-config file the Windows tree finds it by, lib/pkgconfig/taglib.pc), the source and its
# build beside it. Done once per version: an install made with the same version, settings,
# utf8cpp and toolchain file is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install_missing.sh
source scripts/debian_source.sh

build="${1:-build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
out="$build/windows"
prefix="$out/taglib"
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"

# Debian's build takes utf8cpp from libutfcpp-dev, not from the copy in TagLib's source; it is
# header-only, so the cross compiler is given its folder alone.
install_missing libtag1-dev libutfcpp-dev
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
# Written last, so that an install cut short is not taken for a finished one.
stamp="$prefix/built-from"
wanted="$(printf '%s\n' "$package $version" "${settings[@]}" \
    "$(dpkg-query -W -f='${Package} ${Version}' libutfcpp-dev)" "$(sha256sum <"$toolchain")")"
if [[ -f "$stamp" && "$(<"$stamp")" == "$wanted" ]]; then
    echo "TagLib for Windows: $package $version, already in $prefix"
    exit 0
fi

install_missing g++-mingw-w64-x86-64-posix libz-mingw-w64-dev cmake ninja-build dpkg-dev \
    debian-archive-keyring

log="$out/taglib.log"
rm -rf "$prefix" "$out/taglib-build"
debian_source libtag1-dev "$out/taglib-src"

# Only the library is built, on two cores: the first run of CI waits for it.
quiet cmake -S "$source_tree" -B "$out/taglib-build" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${settings[@]}"
quiet cmake --build "$out/taglib-build" -j2
quiet cmake --install "$out/taglib-build"
echo "$wanted" >"$stamp"
echo "TagLib for Windows: $package $version, built into $prefix"
