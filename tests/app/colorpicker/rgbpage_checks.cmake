# The RGB page's zoomed grid and settings against Python models (colorsys,
# configparser), through a small probe.
qt_add_executable(rgbpage_probe rgbpage_probe.cpp)
target_link_libraries(rgbpage_probe PRIVATE app_colorpicker)
add_test(NAME colorpicker_check_rgb_page
    COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/check_rgb_page.py" $<TARGET_FILE:rgbpage_probe>)
set_tests_properties(colorpicker_check_rgb_page PROPERTIES LABELS "lib;app" TIMEOUT 600)
