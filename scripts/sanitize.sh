#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs
# the whole test suite there, then the engine's tests of what its threads share (the disk
# workers, the song files they write, the transfers) with ThreadSanitizer in build-tsan/; any
# report fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/dev.sh setup
source scripts/compiler_cache.sh
source scripts/timed.sh
timed "configure build-asan" cmake -S . -B build-asan -DMELVORAN_SANITIZE=ON "${compiler_cache[@]}"
timed "build build-asan" cmake --build build-asan -j"$(nproc)"

# A report ends the process with an error, leaks included.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
QT_QPA_PLATFORM=offscreen timed "suite in build-asan" \
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

# Qt is not built for ThreadSanitizer, so only the engine's doctest programs run under it.
tsan_tests=(disk_workers_test transfer_set_test song_file_test host_waits_test)
timed "configure build-tsan" cmake -S . -B build-tsan -DMELVORAN_SANITIZE_THREAD=ON \
    "${compiler_cache[@]}"
timed "build build-tsan" cmake --build build-tsan -j"$(nproc)" --target "${tsan_tests[@]}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
regex="^($(IFS='|'; echo "${tsan_tests[*]}"))\$"
timed "suite in build-tsan" ctest --test-dir build-tsan --output-on-failure -j"$(nproc)" -R "$regex"
