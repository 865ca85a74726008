#!/usr/bin/env bash
# libcurl for the Windows program: the source of Debian's curl at the very version the Linux build
# links, built with MinGW-w64 as a static library, Schannel for TLS and zlib for gzip, HTTP(S)
# only. Argument: the build folder (default build); windows/curl in it links to the library
# (include/ and lib/), which is made once per machine (machine_cache.sh) for each version, set of
# settings and toolchain: a later clone takes the install made with the same ones.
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

install_missing libcurl4-openssl-dev g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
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
wanted="$(printf '%s\n' "$package $version" "${settings[@]}" "$(sha256sum <"$toolchain")" \
    "$(toolchain_versions libz-mingw-w64-dev)")"
if cached_install curl "$wanted" "$out/curl"; then
    echo "libcurl for Windows: $package $version, already in $prefix"
    exit 0
fi

build_into_cache curl libcurl4-openssl-dev
echo "libcurl for Windows: $package $version, built into $prefix"
