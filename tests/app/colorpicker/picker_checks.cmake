# The picker buttons' settings read back with Python's configparser.
qt_add_executable(pickerbuttons_settings_probe pickerbuttons_settings_probe.cpp)
target_link_libraries(pickerbuttons_settings_probe PRIVATE app_colorpicker Qt6::Test)
add_test(NAME colorpicker_check_picker_settings
    COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/check_picker_settings.py"
            $<TARGET_FILE:pickerbuttons_settings_probe>)
set_tests_properties(colorpicker_check_picker_settings PROPERTIES LABELS "lib;app" TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
