#!/usr/bin/env bash
# The Windows code, cross-compiled with MinGW-w64 and run under Wine: the song file layer, the
# engine's file calls on the long form of their paths, the Linux suite's safe names created on a
# Windows file system, the engine's and the tags' unit tests, the GUI program's stderr lines on
# the console it was started from, libcurl for Windows against HTTPS servers on the Linux side,
# the program's window end to end against fake music services there, on a virtual X display,
# and the command line (melvoran.com's code) against them with its output redirected.
# The Windows test programs are built with the program, in its tree (tests/windows/). Argument:
# the Linux build folder (default build); the Windows programs, their libraries and a scratch
# Wine prefix go inside it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install_missing.sh

build="${1:-build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
# Wine's Schannel is GnuTLS, which wine64 only recommends.
install_missing wine64 libgnutls30 bsdutils g++ pkg-config libcpp-httplib-dev libssl-dev openssl \
    xvfb xauth

failed=()
# step NAME COMMAND...: runs it, timed; a failure is noted and the next step still runs.
step() {
    local name="$1" start="${EPOCHREALTIME/./}" tenths
    shift
    echo "== $name"
    "$@" || failed+=("$name")
    tenths=$(((${EPOCHREALTIME/./} - start) / 100000))
    echo "-- $name: $((tenths / 10)).$((tenths % 10)) s"
}

# The names come from the Linux suite, which writes them whenever it runs.
names="$build/tests/path_safe_names.utf16le"
if [[ ! -f "$names" ]]; then
    bash scripts/dev.sh setup
    [[ -f "$build/CMakeCache.txt" ]] || cmake -S . -B "$build"
    cmake --build "$build" --target path_safe_name_test -j"$(nproc)"
    step "Linux path_safe_name_test" env QT_QPA_PLATFORM=offscreen \
        "$build/tests/path_safe_name_test" --minimal
fi

out="$build/windows"
mkdir -p "$out"
# Each alone, as it builds on both cores; made once per version.
step "libcurl for Windows" bash scripts/windows_curl.sh "$build"
step "TagLib for Windows" bash scripts/windows_taglib.sh "$build"
step "utf8proc for Windows" bash scripts/windows_utf8proc.sh "$build"
# The program and every Windows test program, on those libraries and the engine's library.
if [[ -f "$out/curl/built-from" && -f "$out/taglib/built-from" && -f "$out/utf8proc/built-from" ]]; then
    step "Windows program" bash scripts/windows_build.sh "$build"
fi
tests="$out/program/tests/windows"

# The Linux side's servers, two at a time as the machines have two cores.
read -ra httplib < <(pkg-config --cflags --libs cpp-httplib)
pids=()
for server in loopback_https_servers fake_music_services; do
    g++ -std=c++20 -Wall -Wextra -Werror -O1 -I. -o "$out/$server" "tests/windows/$server.cpp" \
        "${httplib[@]}" &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
[[ -f "$out/certs/ca.pem" ]] || bash tests/make_test_certs.sh "$out/certs"

wine="$(dpkg -L wine64 | grep '/wine/wine64$')" # not on PATH
wineserver="$(dirname "$wine")/wineserver"
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
# Made once, quietly: Wine reports its setup on stderr.
make_prefix() {
    local log="$build/wine-prefix.log"
    "$wine" wineboot.exe -i >"$log" 2>&1 || { cat "$log"; return 1; }
}
[[ -f "$WINEPREFIX/system.reg" ]] || step "Wine prefix" make_prefix

# limited SECONDS COMMAND...: the command, ended if it lasts longer, so that a program that hangs
# fails its step instead of holding the whole run; the Wine processes left are ended with it.
limited() {
    local seconds="$1" status=0
    shift
    timeout -k 10 "$seconds" "$@" || status=$?
    if ((status == 124 || status == 137)); then
        echo "ended after $seconds s: $*" >&2
        "$wineserver" -k 2>/dev/null || true
    fi
    return "$status"
}

# under_wine NAME PROGRAM ARGUMENTS...: the step of a Windows test program, which the Windows
# program's step must have built.
under_wine() {
    local name="$1" program="$2"
    shift 2
    if [[ -f "$program" ]]; then
        step "$name" limited 300 "$wine" "$program" "$@"
    else
        failed+=("$name: not built")
    fi
}
under_wine "song file layer" "$tests/win32_song_file_test.exe"
under_wine "file calls on the long form" "$tests/win32_file_calls_test.exe"
# Wine's drive Z: is the Linux root.
under_wine "safe names on a Windows file system" "$tests/windows_names_test.exe" "Z:$names"
# The engine's unit tests, the Linux suite's doctest programs that need no window.
for unit in utf8_test utf16_test path_safe_name_test typed_id_test song_file_names_test \
    song_list_test song_failure_test playlist_track_ids_test song_file_test song_ids_on_disk_test \
    disk_workers_test name_pattern_test host_pace_test service_patience_test lyric_policy_test \
    withheld_song_test rest_of_body_test radio_reply_test; do
    under_wine "$unit" "$tests/unit/$unit.exe"
done
# The tags' tests, every one of the Linux suite.
for source in tests/tags/*_test.cpp; do
    unit="$(basename "$source" .cpp)"
    under_wine "$unit" "$tests/tags/$unit.exe"
done
# The console test reads its own console's screen, and Wine gives a program a console only on
# a terminal: script(1) provides one. Its cursor moves stand for spaces; the rest is dropped.
printf -v console_command '%q ' "$wine" "$tests/console_line_test.exe"
console_test() {
    limited 120 script -qec "$console_command" /dev/null </dev/null |
        sed -e 's/\x1b\[K\x1b\[1C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g'
}
if [[ -f "$tests/console_line_test.exe" ]]; then
    step "console lines of the GUI program" console_test
else
    failed+=("console lines of the GUI program: not built")
fi

# with_servers PROGRAM WHAT COMMAND...: the Linux side's servers print their ports on one line
# and serve until their standard input, the pipe of this coprocess, closes: when the command is
# over, or when this script ends in any other way. The command gets the test CA and the ports as
# its last arguments.
with_servers() {
    local program="$1" what="$2" ports status=0 ca="Z:$out/certs/ca.pem" servers_pid to_servers
    shift 2
    coproc servers { "$program" "$out/certs"; }
    servers_pid=$! to_servers="${servers[1]}"
    if read -r -t 30 -a ports -u "${servers[0]}"; then
        "$@" "ca=${ca//\//\\}" "${ports[@]}" || status=1
    else
        echo "the $what did not start" >&2
        status=1
    fi
    exec {to_servers}>&-
    wait "$servers_pid" || status=1
    return "$status"
}
curl_test() {
    with_servers "$out/loopback_https_servers" "loopback HTTPS servers" \
        limited 120 "$wine" "$tests/curl_https_test.exe"
}
if [[ -f "$tests/curl_https_test.exe" ]]; then
    step "libcurl over HTTPS" curl_test
else
    failed+=("libcurl over HTTPS: not built")
fi

# The window needs a display: a virtual one, for this step alone. The Wine session of the steps
# before had none, and its desktop would serve this program too: the step waits for it to end.
window_test() {
    limited 120 "$wineserver" -w
    with_servers "$out/fake_music_services" "fake music services" \
        limited 600 xvfb-run -a -s "-screen 0 1024x768x24" "$wine" "$tests/window_e2e_test.exe"
}
if [[ -f "$tests/window_e2e_test.exe" ]]; then
    step "the window end to end" window_test
else
    failed+=("the window end to end: not built")
fi

# The command line needs no display: its code against the fake services, and the real
# melvoran.com's own answers.
program_com="Z:$out/program/app/melvoran.com"
command_line_test() {
    with_servers "$out/fake_music_services" "fake music services" \
        limited 300 "$wine" "$tests/command_line_e2e_test.exe" "program=${program_com//\//\\}"
}
if [[ -f "$tests/command_line_e2e_test.exe" ]]; then
    step "the command line end to end" command_line_test
else
    failed+=("the command line end to end: not built")
fi

if ((${#failed[@]})); then
    printf 'failed: %s\n' "${failed[@]}" >&2
    exit 1
fi
echo "all Wine steps passed"
