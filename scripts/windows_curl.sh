#!/usr/bin/env bash
# libcurl for the Windows program: the source of Debian's curl at the very version the Linux build
# links, built with MinGW-w64 as a static library, Schannel for TLS and zlib for gzip, HTTP(S)
# only. Argument: the build folder (default build); the library goes to windows/curl in it
# (include/ and lib/), the source and its build beside it. Done once per version: an install
# made with the same version, settings and toolchain file is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install_missing.sh
source scripts/debian_source.sh

build="${1:-build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
out="$build/windows"
prefix="$out/curl"
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"

install_missing libcurl4-openssl-dev
read -r package version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' \
    libcurl4-openssl-dev)

# Only what the program uses is built in: no other TLS library, and none of the optional ones,
# since Debian has no MinGW-w64 builds of them. Windows' own IDN and GSS are left out too. The
# picky warnings are for curl's developers, and cost a check each.
settings=(
    -DCMAKE_BUILD_TYPE=Release -DPICKY_COMPILER=OFF
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
    -DHTTP_ONLY=ON
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF
    -DCURL_ZLIB=ON -DZLIB_USE_STATIC_LIBS=ON
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF
    -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF
)
# Written last, so that an install cut short is not taken for a finished one.
stamp="$prefix/built-from"
wanted="$(printf '%s\n' "$package $version" "${settings[@]}" "$(sha256sum <"$toolchain")")"
if [[ -f "$stamp" && "$(<"$stamp")" == "$wanted" ]]; then
    echo "libcurl for Windows: $package $version, already in $prefix"
    exit 0
fi

install_missing g++-mingw-w64-x86-64-posix libz-mingw-w64-dev cmake ninja-build dpkg-dev \
    debian-archive-keyring

log="$out/curl.log"
rm -rf "$prefix" "$out/curl-build"
debian_source libcurl4-openssl-dev "$out/curl-src"

# Only the library is built, on two cores: the first run of CI waits for it.
quiet cmake -S "$source_tree" -B "$out/curl-build" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${settings[@]}"
quiet cmake --build "$out/curl-build" -j2
quiet cmake --install "$out/curl-build"
echo "$wanted" >"$stamp"
echo "libcurl for Windows: $package $version, built into $prefix"
