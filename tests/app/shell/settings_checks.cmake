# The settings file read back by Python's configparser: keys, groups, values
# and defaults of the user preferences, through a small probe.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
qt_add_executable(usersettings_probe usersettings_probe.cpp)
target_link_libraries(usersettings_probe PRIVATE app_shell)
add_test(NAME shell_check_user_settings
    COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/check_user_settings.py" $<TARGET_FILE:usersettings_probe>)
set_tests_properties(shell_check_user_settings PROPERTIES LABELS "lib;app" TIMEOUT 300)
