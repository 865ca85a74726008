# Run at build time: cmake -DPRECONV=... -DSOURCE=melvoran.1 -DOUTPUT=... -P EncodeManPage.cmake
# The page's UTF-8 as groff's \[uXXXX] escapes (preconv), so that man-db's guess of its encoding
# in a locale that is not UTF-8 no longer matters. Where the output device has no glyph for one
# (LANG=C gives -Tascii, which has no Chinese), it shows as <U+XXXX> rather than nothing.

foreach(var IN ITEMS PRECONV SOURCE OUTPUT)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "${var} not set")
    endif()
endforeach()

execute_process(
    COMMAND "${PRECONV}" -e utf-8 "${SOURCE}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE page ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "preconv failed on ${SOURCE}: ${errors}")
endif()
# Its .lf line names the source's path, which the package would carry.
string(REGEX REPLACE "^\\.lf [^\n]*\n" "" page "${page}")

string(REGEX MATCHALL "\\\\\\[u[0-9A-F]+\\]" glyphs "${page}")
list(REMOVE_DUPLICATES glyphs)
set(fallbacks "")
foreach(glyph IN LISTS glyphs)
    string(REGEX REPLACE "^\\\\\\[u([0-9A-F]+)\\]$" "\\1" code "${glyph}")
    string(APPEND fallbacks ".fchar ${glyph} <U+${code}>\n")
endforeach()
file(WRITE "${OUTPUT}" "${fallbacks}${page}")
