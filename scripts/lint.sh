#!/usr/bin/env bash
# clang-format and clang-tidy over the project's own sources (not moc output), failing on any
# finding. clang-tidy reads the compile commands of the build tree given (build/ by default,
# relative to where the script is called from or absolute), which is built first: the tests
# include the .moc files the build generates.
set -euo pipefail
build="$(realpath -m -- "${1:-$(dirname "$0")/../build}")"
cd "$(dirname "$0")/.."

source scripts/install_missing.sh
install_missing clang-tidy-14 clang-format git # git lists the sources
bash scripts/dev.sh build "$build"

source scripts/timed.sh
timed clang-format bash -c "git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror"
timed clang-tidy run-clang-tidy-14 -p "$build" -quiet -j"$(nproc)" '^((?!_autogen/).)*$'
