# The colour library's files, uids and drag payloads against xmllint and
# Python's xml.etree and uuid, and its clipboard payload through xclip on a
# virtual X server.
find_program(COLORLIBRARY_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT COLORLIBRARY_PYTHON3)
    set(COLORLIBRARY_PYTHON3 python3)
endif()
qt_add_executable(colorlibrary_probe colorlibrary_probe.cpp)
target_link_libraries(colorlibrary_probe PRIVATE app_colorpicker)
add_test(NAME colorpicker_check_colorlibrary_files
    COMMAND "${COLORLIBRARY_PYTHON3}" "${CMAKE_CURRENT_SOURCE_DIR}/check_colorlibrary.py" files
            $<TARGET_FILE:colorlibrary_probe>)
set_tests_properties(colorpicker_check_colorlibrary_files PROPERTIES LABELS "lib;app" TIMEOUT 300)
find_program(COLORLIBRARY_XVFB_RUN xvfb-run)
find_program(COLORLIBRARY_XCLIP xclip)
if(COLORLIBRARY_XVFB_RUN AND COLORLIBRARY_XCLIP)
    add_test(NAME colorpicker_check_colorlibrary_clipboard
        COMMAND "${COLORLIBRARY_XVFB_RUN}" -a "${COLORLIBRARY_PYTHON3}"
                "${CMAKE_CURRENT_SOURCE_DIR}/check_colorlibrary.py" clipboard $<TARGET_FILE:colorlibrary_probe>)
    set_tests_properties(colorpicker_check_colorlibrary_clipboard PROPERTIES LABELS "lib;app" TIMEOUT 300)
endif()
