#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs
# the whole test suite there, failing on any report.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/dev.sh setup
cmake -S . -B build-asan -DMELVORAN_SANITIZE=ON
cmake --build build-asan -j"$(nproc)"

# A report ends the process with an error, leaks included.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
