# A quick run of the benchmark with tiny sizes: it must finish and print its eighteen figure lines
# (1, 1b, 1c, 2 to 8, 8b, 9 to 15). No time is judged here.
execute_process(
    COMMAND "${BENCH}" --songs 10 --song-kib 64 --runs 1 --mid-kib 512 --big-kib 1024
            --tracks 2000 --startup-runs 2 --small-songs 20 --small-kib 16 --live-kib 1024
            --far-songs 3 --far-kib 64 --strict-songs 12 --strict-kib 16 --failing-songs 20
            --failing-kib 3 --failing-every 10 --long-run-songs 40 --long-run-kib 3
            --long-run-sync-ms 1 --radio-programs 12 --radio-kib 16 --library-playlists 3
            --library-songs 12 --library-kib 16 --cut-kib 2048
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the benchmark exited with ${status}")
endif()
set(expected 1 1b 1c 2 3 4 5 6 7 8 8b 9 10 11 12 13 14 15)
foreach(figure IN LISTS expected)
    if(NOT output MATCHES "(^|\n)figure ${figure}, [^\n;(]*\\(goal")
        message(FATAL_ERROR "the benchmark printed no line for figure ${figure}")
    endif()
endforeach()
