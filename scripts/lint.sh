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
# clang-tidy checks a source once for each command that compiles it, and tests/support's fake
# services are in four programs: it is given the first command of each source alone.
once="$build/clang-tidy-once"
mkdir -p "$once"
python3 - "$build/compile_commands.json" >"$once/compile_commands.json" <<'EOF'
import json, sys
first = {}
for command in json.load(open(sys.argv[1])):
    first.setdefault(command["file"], command)
json.dump(list(first.values()), sys.stdout, indent=1)
EOF
timed clang-tidy run-clang-tidy-14 -p "$once" -quiet -j"$(nproc)" '^((?!_autogen/).)*$'
