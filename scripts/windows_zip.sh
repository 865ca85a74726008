#!/usr/bin/env bash
# The Windows zip, <build>/melvoran-<version>-windows-x64.zip, from the build tree given (build/
# by default, relative to where the script is called from or absolute): melvoran.exe and the
# command line's melvoran.com, built by scripts/windows_build.sh where there is one, and README.txt for Notepad (UTF-8 with a byte
# order mark, CRLF). The same inputs give the same bytes: fixed names, order, times and modes.
# The time is SOURCE_DATE_EPOCH, or else the last commit's.
set -euo pipefail
build="$(realpath -m -- "${1:-$(dirname "$0")/../build}")"
cd "$(dirname "$0")/.."
source scripts/install_missing.sh
install_missing zip unzip

if [[ -f scripts/windows_build.sh ]]; then
    bash scripts/windows_build.sh "$build"
fi
program="$build/windows/program/app/melvoran.exe"
console_program="$build/windows/program/app/melvoran.com"
for built in "$program" "$console_program"; do
    if [[ ! -f "$built" ]]; then
        echo "no $built: the Windows program was not built (bash scripts/windows_build.sh)" >&2
        exit 1
    fi
done

# The build's own version where it was configured, else the source's.
version=""
if [[ -f "$build/CMakeCache.txt" ]]; then
    version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")"
fi
if [[ -z "$version" ]]; then
    version="$(sed -nE 's/^project\(melvoran VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)"
fi
if [[ -z "$version" ]]; then
    echo "no project version in $build/CMakeCache.txt or CMakeLists.txt" >&2
    exit 1
fi
zip_file="$build/melvoran-$version-windows-x64.zip"
epoch="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
cp "$program" "$stage/melvoran.exe"
cp "$console_program" "$stage/melvoran.com"
{
    printf '\xef\xbb\xbf'
    sed 's/\r*$/\r/' packaging/windows/README.txt
} >"$stage/README.txt"
chmod 0644 "$stage/melvoran.exe" "$stage/melvoran.com" "$stage/README.txt"
# zip keeps local time, the DOS way: the same in every time zone only when set as UTC.
TZ=UTC touch -d "@$epoch" "$stage/melvoran.exe" "$stage/melvoran.com" "$stage/README.txt"
# -X: no uid, gid or Unix times; -D: no folder entries. Made anew, as zip adds to an existing one.
(cd "$stage" && TZ=UTC zip -q -X -D "$stage/out.zip" melvoran.exe melvoran.com README.txt)
mv "$stage/out.zip" "$zip_file"

# Exactly the three files, and the README as Notepad must see it.
listed="$(unzip -Z1 "$zip_file")"
if [[ "$listed" != $'melvoran.exe\nmelvoran.com\nREADME.txt' ]]; then
    printf 'the zip holds other files than melvoran.exe, melvoran.com and README.txt:\n%s\n' \
        "$listed" >&2
    exit 1
fi
if [[ "$(unzip -p "$zip_file" README.txt | head -c 3 | od -An -tx1 | tr -d ' ')" != efbbbf ]]; then
    echo "README.txt in the zip does not start with the UTF-8 byte order mark" >&2
    exit 1
fi
if unzip -p "$zip_file" README.txt | grep -qv $'\r$'; then
    echo "README.txt in the zip has a line not ended by CRLF" >&2
    exit 1
fi
unzip -l "$zip_file"
