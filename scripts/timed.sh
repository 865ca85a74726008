# Sourced by the scripts: timed NAME COMMAND... runs the command and prints the time it took as
# "-- NAME: 12.3 s", as wine_test.sh prints its steps', for CI's log to show where its time goes.
timed() {
    local name="$1" start="${EPOCHREALTIME/./}" tenths status=0
    shift
    "$@" || status=$?
    tenths=$(((${EPOCHREALTIME/./} - start) / 100000))
    echo "-- $name: $((tenths / 10)).$((tenths % 10)) s"
    return "$status"
}
