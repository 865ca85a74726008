#!/usr/bin/env bash
# The Windows program's start-up under Wine against a bare Win32 window's: the two probes of
# bench/windows, each quitting once its window has painted, timed by hyperfine on a virtual X
# display with the Wine server kept running, so that neither pays for starting it. Prints the
# medians and melvoran.exe's size. Argument: the build folder (default build), built first with
# windows_build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install_missing.sh

build="${1:-build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
install_missing wine64 libgnutls30 xvfb xauth hyperfine
bash scripts/windows_build.sh "$build" >/dev/null
probes="$build/windows/program/bench/windows"

wine="$(dpkg -L wine64 | grep '/wine/wine64$')" # not on PATH
# A prefix of its own whose windows no window manager handles: with none on the display, Wine
# would wait 2 s at each exit for one to withdraw them.
export WINEPREFIX="$build/windows/startup-prefix" WINEDEBUG=-all
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    "$wine" wineboot.exe -i >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
fi
runs="${MELVORAN_STARTUP_RUNS:-30}"
wineserver="$(dirname "$wine")/wineserver"
"$wineserver" -p
trap '"$wineserver" -k' EXIT
xvfb-run -a -s "-screen 0 1024x768x24" \
    hyperfine --style basic --warmup 3 --runs "$runs" --export-json "$build/windows/startup.json" \
    -n "bare window" "timeout 60 $wine $probes/bare_window_probe.exe" \
    -n melvoran "timeout 60 $wine $probes/program_window_probe.exe"
python3 - "$build/windows/startup.json" <<'PY'
import json, sys
for result in json.load(open(sys.argv[1]))["results"]:
    print(f"{result['command']}: median {result['median'] * 1000:.0f} ms")
PY
echo "melvoran.exe: $(stat -c %s "$build/windows/program/app/melvoran.exe") bytes"
