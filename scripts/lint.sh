#!/usr/bin/env bash
# clang-format and clang-tidy over the project's own sources (not moc output), failing on any
# finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
if ! command -v run-clang-tidy-14 >/dev/null || ! command -v clang-format >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang-tidy-14 clang-format
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
run-clang-tidy-14 -p "$build" -quiet -j"$(nproc)" '^((?!_autogen/).)*$'
