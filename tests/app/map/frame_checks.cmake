# Independent checks of the frame recording (Python struct) and of the number
# forms of the map file's supply and light elements (xml.etree, re, json).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

qt_add_executable(map_frame_probe map_frame_probe.cpp)
target_link_libraries(map_frame_probe PRIVATE app_map Qt6::Widgets)

foreach(check frame_file map_numbers)
    add_test(NAME map_check_${check}
        COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/check_${check}.py" $<TARGET_FILE:map_frame_probe>)
    set_tests_properties(map_check_${check} PROPERTIES LABELS "lib;app" TIMEOUT 120
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()
