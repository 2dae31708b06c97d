# The duration editor against a Python model, through a small probe.
qt_add_executable(durationedit_probe durationedit_probe.cpp)
target_link_libraries(durationedit_probe PRIVATE app_colorpicker)
add_test(NAME colorpicker_check_durations
    COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/check_durations.py" $<TARGET_FILE:durationedit_probe>)
set_tests_properties(colorpicker_check_durations PROPERTIES LABELS "lib;app" TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
