#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a bounded time from a
# copy of its seed corpus in fuzz/corpus/, as many at once as there are cores, failing on any
# finding. MELVORAN_FUZZ_SECONDS sets the time per target (60 by default). A finding is kept as
# build-fuzz/findings/<target>-crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${MELVORAN_FUZZ_SECONDS:-60}"
targets=(playlist_reply_fuzz song_reply_fuzz path_safe_name_fuzz typed_id_fuzz song_extras_fuzz)
declare -A dictionary=([playlist_reply_fuzz]=json.dict [song_reply_fuzz]=json.dict
    [path_safe_name_fuzz]=names.dict [typed_id_fuzz]=typed_id.dict [song_extras_fuzz]=extras.dict)

packages=(clang-14 libclang-rt-14-dev cmake make pkg-config qt6-base-dev libcurl4-openssl-dev
    libtag1-dev libutf8proc-dev
    libboost-json1.81-dev)
source scripts/install_missing.sh
install_missing "${packages[@]}"

source scripts/compiler_cache.sh
source scripts/timed.sh
# Only the core library and the targets: tests and packaging are not part of this tree's build.
timed "configure build-fuzz" cmake -S . -B build-fuzz -DMELVORAN_FUZZ=ON -DBUILD_TESTING=OFF \
    -DMELVORAN_PACKAGING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    "${compiler_cache[@]}"
timed "build build-fuzz" cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

mkdir -p build-fuzz/findings
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# fuzz TARGET: runs it for its time from a copy of its corpus, its output in its log; returns the
# fuzzer's status.
fuzz() {
    local target="$1" corpus status=0
    corpus="$(mktemp -d)"
    cp -r "fuzz/corpus/${target%_fuzz}/." "$corpus/"
    "build-fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -dict="fuzz/${dictionary[$target]}" -artifact_prefix="build-fuzz/findings/$target-" \
        "$corpus" >"build-fuzz/findings/$target.log" 2>&1 || status=$?
    rm -rf "$corpus"
    return "$status"
}
# As many targets at a time as there are cores, each with one core for its whole time.
at_once="$(nproc)"
failed=0
for ((first = 0; first < ${#targets[@]}; first += at_once)); do
    group=("${targets[@]:first:at_once}")
    pids=()
    for target in "${group[@]}"; do
        fuzz "$target" &
        pids+=($!)
    done
    for i in "${!group[@]}"; do
        target="${group[i]}"
        status=0
        wait "${pids[i]}" || status=$?
        log="build-fuzz/findings/$target.log"
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
        time="$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\2/p' "$log")"
        if ((status != 0)); then
            tail -n 40 "$log" >&2
            echo "fuzz: $target found a fault (exit $status); see $log" >&2
            failed=1
        else
            echo "fuzz: $target: ${runs:-?} executions in ${time:-$seconds} s, no finding"
        fi
    done
done
exit "$failed"
