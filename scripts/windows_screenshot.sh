#!/usr/bin/env bash
# A screenshot of the Windows program's window under Wine, as docs/window-windows.png shows it:
# melvoran.exe in a Wine virtual desktop on a virtual X display, cropped to its window. Wine
# shows Chinese only through a font it maps "Microsoft YaHei UI" to (WenQuanYi Micro Hei), and
# its caption buttons only with Marlett in the prefix's fonts: the prefix, of its own, gets both.
# Arguments: the build folder (default build), built first with windows_build.sh, and the PNG
# to write (default docs/window-windows.png).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install_missing.sh

build="${1:-build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
shot="$(realpath -m -- "${2:-docs/window-windows.png}")"
install_missing wine64 libgnutls30 xvfb xauth imagemagick fonts-wqy-microhei fonts-wine
bash scripts/windows_build.sh "$build" >/dev/null

wine="$(dpkg -L wine64 | grep '/wine/wine64$')" # not on PATH
export WINEPREFIX="$build/windows/shot-prefix" WINEDEBUG=-all
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    "$wine" wineboot.exe -i >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Microsoft YaHei UI" /t REG_SZ \
        /d "WenQuanYi Micro Hei" /f >/dev/null
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
fi

# In a folder of its own, where the program would save.
folder="$build/windows/shot-folder"
mkdir -p "$folder"
export wine shot folder
export program="$build/windows/program/app/melvoran.exe"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    cd "$folder"
    "$wine" explorer /desktop=melvoran,1024x768 "$program" &
    started=$!
    sleep 10
    # The frame stands at 600, 300; the desktop around it is trimmed away.
    import -window root png:- | convert - -crop 420x260+590+290 +repage -trim "$shot"
    "$(dirname "$wine")/wineserver" -k
    wait "$started" || true
'
echo "screenshot: $shot"
