# The log file read back by Python (pathlib, re, datetime.strptime): its name
# from the start time, header, lines and the purge cases, through a probe.
qt_add_executable(logfile_probe logfile_probe.cpp)
target_link_libraries(logfile_probe PRIVATE app_shell)
add_test(NAME shell_check_log_file
    COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/check_log_file.py" $<TARGET_FILE:logfile_probe>)
set_tests_properties(shell_check_log_file PROPERTIES LABELS "lib;app" TIMEOUT 300)
