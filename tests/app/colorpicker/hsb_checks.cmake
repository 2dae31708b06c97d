# The HSB selectors against Python's colorsys, through a small probe.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
qt_add_executable(hsbselector_probe hsbselector_probe.cpp)
target_link_libraries(hsbselector_probe PRIVATE app_colorpicker Qt6::Test)
add_test(NAME colorpicker_check_hsb_selectors
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/check_hsb_selectors.py" $<TARGET_FILE:hsbselector_probe>)
set_tests_properties(colorpicker_check_hsb_selectors PROPERTIES LABELS "lib;app" TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
