#!/usr/bin/env bash
# The Windows code, cross-compiled with MinGW-w64 and run under Wine: the song file layer, the
# Linux suite's safe names created on a Windows file system, the engine's and the tags' unit
# tests, the GUI program's stderr lines on the console it was started from, libcurl for Windows
# against HTTPS servers on the Linux side, and the program's window end to end against fake
# music services there, on a virtual X display. Argument: the Linux build folder (default
# build); the Windows programs, their libraries and a scratch Wine prefix go inside it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install_missing.sh

build="${1:-build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
# Wine's Schannel is GnuTLS, which wine64 only recommends.
install_missing g++-mingw-w64-x86-64-posix wine64 libgnutls30 bsdutils doctest-dev \
    g++ pkg-config libcpp-httplib-dev libssl-dev openssl xvfb xauth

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
curl="$out/curl"
# The program, its end-to-end test and the tags' tests, on those libraries.
if [[ -f "$curl/built-from" && -f "$out/taglib/built-from" ]]; then
    step "Windows program" bash scripts/windows_build.sh "$build"
fi
program="$out/program"

# MinGW-w64 does not look in /usr/include, which holds Linux headers too: of it, only doctest
# (header only) is offered, to every test program.
mkdir -p "$out/doctest"
ln -sfn /usr/include/doctest "$out/doctest/doctest"
flags=(-std=c++20 -Wall -Wextra -Werror -O1 -I. -isystem "$out/doctest" -static -static-libgcc
    -static-libstdc++)
shared=(downloading/disk/win32_file_error.cpp downloading/disk/win32_long_path.cpp)
compile() {
    x86_64-w64-mingw32-g++-posix "${flags[@]}" "$@"
}
pids=()
wait_all() {
    local status=0
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    pids=()
    return "$status"
}
# Two at a time, as the machines have two cores.
compile -municode -o "$out/win32_song_file_test.exe" tests/windows/win32_song_file_test.cpp \
    downloading/disk/win32_song_file.cpp "${shared[@]}" &
pids+=($!)
compile -municode -o "$out/windows_names_test.exe" tests/windows/windows_names_test.cpp \
    "${shared[@]}" &
pids+=($!)
wait_all
compile -municode -o "$out/console_line_test.exe" tests/windows/console_line_test.cpp \
    "${shared[@]}" &
pids+=($!)
compile -mwindows -o "$out/gui_line_writer.exe" tests/windows/gui_line_writer.cpp \
    app/windows_console.cpp &
pids+=($!)
wait_all
read -ra httplib < <(pkg-config --cflags --libs cpp-httplib)
if [[ -f "$curl/built-from" ]]; then
    compile -DCURL_STATICLIB -I"$curl/include" -o "$out/curl_https_test.exe" \
        tests/windows/curl_https_test.cpp "$curl/lib/libcurl.a" -lz -lws2_32 -lcrypt32 -lbcrypt \
        -ladvapi32 &
    pids+=($!)
    g++ -std=c++20 -Wall -Wextra -Werror -O1 -I. -o "$out/loopback_https_servers" \
        tests/windows/loopback_https_servers.cpp "${httplib[@]}" &
    pids+=($!)
    wait_all
fi
g++ -std=c++20 -Wall -Wextra -Werror -O1 -I. -o "$out/fake_music_services" \
    tests/windows/fake_music_services.cpp "${httplib[@]}"
[[ -f "$out/certs/ca.pem" ]] || bash tests/make_test_certs.sh "$out/certs"

# The engine's doctest programs, from the Linux suite's own sources. Boost is offered like
# doctest, its headers alone.
mkdir -p "$out/boost"
ln -sfn /usr/include/boost "$out/boost/boost"
unit_text=(downloading/text/utf8.cpp downloading/text/utf16.cpp downloading/text/grapheme.cpp)
unit_names=(downloading/disk/path_safe_name.cpp "${unit_text[@]}")
# The replies' tracks carry their tags' details.
unit_replies=(downloading/service/reply_reading.cpp downloading/service/json_library.cpp
    downloading/tags/song_tags.cpp downloading/tags/cover_address.cpp)
# Each program and the engine sources it needs; Linux links them all as melvoran_core.
unit_tests=(utf8_test utf16_test path_safe_name_test typed_id_test song_file_names_test
    song_list_test song_failure_test playlist_track_ids_test song_file_test song_ids_on_disk_test)
declare -A unit_sources=(
    [utf8_test]="${unit_text[*]}"
    [utf16_test]="${unit_text[*]}"
    [path_safe_name_test]="${unit_names[*]}"
    [typed_id_test]="downloading/service/typed_id.cpp ${unit_text[*]}"
    [song_file_names_test]="downloading/disk/song_file_names.cpp ${unit_names[*]}"
    [song_list_test]=""
    [song_failure_test]="downloading/song_failure.cpp"
    [playlist_track_ids_test]="downloading/service/playlist_track_ids.cpp ${unit_replies[*]}"
    [song_file_test]="downloading/disk/song_file.cpp downloading/disk/win32_song_file.cpp ${shared[*]}"
    [song_ids_on_disk_test]="downloading/disk/song_ids_on_disk.cpp downloading/tags/song_id_frame.cpp"
)
mkdir -p "$out/unit"
compile -isystem "$out/doctest" -c -o "$out/unit/doctest_main.o" tests/doctest_main.cpp
for unit in "${unit_tests[@]}"; do
    read -ra sources <<<"${unit_sources[$unit]}"
    compile -isystem "$out/doctest" -isystem "$out/boost" -o "$out/unit/$unit.exe" \
        "tests/$unit.cpp" "$out/unit/doctest_main.o" "${sources[@]}" &
    pids+=($!)
    ((${#pids[@]} < 2)) || wait_all
done
wait_all

wine="$(dpkg -L wine64 | grep '/wine/wine64$')" # not on PATH
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
# Made once, quietly: Wine reports its setup on stderr.
make_prefix() {
    local log="$build/wine-prefix.log"
    "$wine" wineboot.exe -i >"$log" 2>&1 || { cat "$log"; return 1; }
}
[[ -f "$WINEPREFIX/system.reg" ]] || step "Wine prefix" make_prefix

step "song file layer" "$wine" "$out/win32_song_file_test.exe"
# Wine's drive Z: is the Linux root.
step "safe names on a Windows file system" "$wine" "$out/windows_names_test.exe" "Z:$names"
for unit in "${unit_tests[@]}"; do
    step "$unit" "$wine" "$out/unit/$unit.exe"
done
# The tags' tests, every one of the Linux suite, built with the program.
for source in tests/tags/*_test.cpp; do
    unit="$(basename "$source" .cpp)"
    if [[ -f "$program/tests/windows/tags/$unit.exe" ]]; then
        step "$unit" "$wine" "$program/tests/windows/tags/$unit.exe"
    else
        failed+=("$unit: not built")
    fi
done
# The console test reads its own console's screen, and Wine gives a program a console only on
# a terminal: script(1) provides one. Its cursor moves stand for spaces; the rest is dropped.
printf -v console_command '%q ' "$wine" "$out/console_line_test.exe"
console_test() {
    script -qec "$console_command" /dev/null </dev/null |
        sed -e 's/\x1b\[K\x1b\[1C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g'
}
step "console lines of the GUI program" console_test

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
        "$wine" "$out/curl_https_test.exe"
}
if [[ -f "$curl/built-from" ]]; then
    step "libcurl over HTTPS" curl_test
fi

# The window needs a display: a virtual one, for this step alone. The Wine session of the steps
# before had none, and its desktop would serve this program too: the step waits for it to end.
window_test() {
    "$(dirname "$wine")/wineserver" -w
    with_servers "$out/fake_music_services" "fake music services" \
        xvfb-run -a -s "-screen 0 1024x768x24" "$wine" "$program/tests/windows/window_e2e_test.exe"
}
if [[ -f "$program/tests/windows/window_e2e_test.exe" ]]; then
    step "the window end to end" window_test
else
    failed+=("the window end to end: not built")
fi

if ((${#failed[@]})); then
    printf 'failed: %s\n' "${failed[@]}" >&2
    exit 1
fi
echo "all Wine steps passed"
