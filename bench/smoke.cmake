# A quick run of the benchmark with tiny sizes: it must finish and print its six figures. No time
# is judged here.
execute_process(
    COMMAND "${BENCH}" --songs 3 --song-kib 64 --runs 1 --big-kib 1024 --tracks 2000
            --startup-runs 2
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the benchmark exited with ${status}")
endif()
string(REGEX MATCHALL "(^|\n)figure [1-6], [^\n;(]*\\(goal" figures "${output}")
list(LENGTH figures count)
if(NOT count EQUAL 6)
    message(FATAL_ERROR "the benchmark printed ${count} figure lines, not 6")
endif()
