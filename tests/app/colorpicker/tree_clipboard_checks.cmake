# The library tree's Copy and Paste on a real X clipboard (Xvfb), read and
# written with xclip (scripts/install-deps.sh installs both).
qt_add_executable(librarytree_clipboard_probe librarytree_clipboard_probe.cpp)
target_link_libraries(librarytree_clipboard_probe PRIVATE app_colorpicker Qt6::Test)
find_program(XVFB_RUN_EXECUTABLE xvfb-run)
if(NOT XVFB_RUN_EXECUTABLE)
    set(XVFB_RUN_EXECUTABLE xvfb-run)
endif()
add_test(NAME colorpicker_check_tree_clipboard
    COMMAND "${XVFB_RUN_EXECUTABLE}" -a -s "-screen 0 1280x1024x24"
            /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/check_tree_clipboard.py"
            $<TARGET_FILE:librarytree_clipboard_probe>)
set_tests_properties(colorpicker_check_tree_clipboard PROPERTIES LABELS "lib;app" TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/xcb-leaks.supp")
