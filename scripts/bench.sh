#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds in Release and runs the benchmark: the program's figures 1,
# 1b, 2 to 8, 8b and 9 to 14, each a ratio, count or time measured in one run, side by side with
# curl, plain JSON parsing or a bare Qt program, against a service's limit, or from outside the
# window. Any arguments go to the benchmark (--help lists them; --figures picks some). It needs
# about 1.4 GiB free on the disk of build-bench/, where it works in a temporary folder that it
# removes again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    cmake g++ make pkg-config
    qt6-base-dev libcurl4-openssl-dev libboost-json1.81-dev libcpp-httplib-dev libssl-dev openssl
    libtag1-dev libutf8proc-dev doctest-dev
    fonts-wqy-microhei
    curl coreutils procps # the yardsticks curl and sync; free for the machine line
)

source scripts/install_missing.sh
install_missing "${packages[@]}"
source scripts/compiler_cache.sh

# The benchmark lives beside the tests, so those are configured; the package is not.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMELVORAN_PACKAGING=OFF "${compiler_cache[@]}"
cmake --build build-bench -j"$(nproc)" --target melvoran_bench

# The machine and the code the figures belong to.
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB," \
    "$(lscpu | sed -n 's/^Model name: *//p' | head -1), Linux $(uname -r)," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "commit: $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
cd build-bench
QT_QPA_PLATFORM=offscreen bench/melvoran_bench "$@"
