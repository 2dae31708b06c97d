# The colour value's text, stream and HSV forms against Python's re, struct
# and colorsys, and the SVG names against Debian's python3-webcolors (found
# by the system interpreter, which holds the Debian packages).
qt_add_executable(zqcolor_probe zqcolor_probe.cpp)
target_link_libraries(zqcolor_probe PRIVATE app_color)
find_program(DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT DEBIAN_PYTHON3)
    set(DEBIAN_PYTHON3 python3)
endif()
foreach(check zqcolor_text zqcolor_stream zqcolor_hsv)
    add_test(NAME color_check_${check}
        COMMAND "${DEBIAN_PYTHON3}" "${CMAKE_CURRENT_SOURCE_DIR}/check_${check}.py" $<TARGET_FILE:zqcolor_probe>)
    set_tests_properties(color_check_${check} PROPERTIES LABELS "lib;app" TIMEOUT 600)
endforeach()
