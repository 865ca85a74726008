# Run by the desktop_files_validate test: cmake -DDESKTOP_FILE_VALIDATE=... -DAPPSTREAMCLI=... -DAPP_ID=...
#   -DDESKTOP_FILE=... -DMETAINFO_FILE=... -P ValidateDesktopFiles.cmake
# Fails on any validator error or warning, and on ids that disagree between the two files.

foreach(var IN ITEMS DESKTOP_FILE_VALIDATE APPSTREAMCLI APP_ID DESKTOP_FILE METAINFO_FILE)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "${var} not set")
    endif()
endforeach()
foreach(file IN ITEMS "${DESKTOP_FILE}" "${METAINFO_FILE}")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "missing file: ${file}")
    endif()
endforeach()

set(failures 0)

# desktop-file-validate exits 0 on warnings, so its output is checked too; "hint:" lines stay allowed.
execute_process(
    COMMAND "${DESKTOP_FILE_VALIDATE}" "${DESKTOP_FILE}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("desktop-file-validate (exit ${rc}):\n${out}")
if(NOT rc EQUAL 0 OR out MATCHES ": (error|warning): ")
    math(EXPR failures "${failures} + 1")
    message(SEND_ERROR "desktop-file-validate rejected ${DESKTOP_FILE}")
endif()

# appstreamcli exits non-zero on warnings and errors; infos and pedantic notes pass.
execute_process(
    COMMAND "${APPSTREAMCLI}" validate --no-net --no-color "${METAINFO_FILE}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("appstreamcli validate --no-net (exit ${rc}):\n${out}")
if(NOT rc EQUAL 0)
    math(EXPR failures "${failures} + 1")
    message(SEND_ERROR "appstreamcli rejected ${METAINFO_FILE}")
endif()

# Neither validator sees the other file, so check that they name the same application.
file(STRINGS "${DESKTOP_FILE}" icon_lines REGEX "^Icon=")
if(NOT icon_lines STREQUAL "Icon=${APP_ID}")
    math(EXPR failures "${failures} + 1")
    message(SEND_ERROR "desktop file must say Icon=${APP_ID}, found: '${icon_lines}'")
endif()
file(STRINGS "${DESKTOP_FILE}" exec_lines REGEX "^Exec=")
if(NOT exec_lines STREQUAL "Exec=melvoran")
    math(EXPR failures "${failures} + 1")
    message(SEND_ERROR "desktop file must say Exec=melvoran, found: '${exec_lines}'")
endif()
file(READ "${METAINFO_FILE}" metainfo)
foreach(expected IN ITEMS
        "<id>${APP_ID}</id>"
        "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>"
        "<binary>melvoran</binary>")
    string(FIND "${metainfo}" "${expected}" pos)
    if(pos EQUAL -1)
        math(EXPR failures "${failures} + 1")
        message(SEND_ERROR "metainfo lacks ${expected}")
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} desktop integration check(s) failed")
endif()
message("all desktop integration checks passed")
