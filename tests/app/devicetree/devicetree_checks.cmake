# Independent checks of the device tree: the drag payload (struct, csv), the
# orders (ipaddress, sorted) and the applied sorting defaults (configparser),
# through a small probe.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(NOT TARGET app_shell)
    return()
endif()
qt_add_executable(devicetree_probe devicetree_probe.cpp DeviceTreeFixture.h)
target_link_libraries(devicetree_probe PRIVATE app_shell app_devicetree)
foreach(check drag_data sort_order sorting_defaults)
    add_test(NAME devicetree_check_${check}
        COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/check_${check}.py" $<TARGET_FILE:devicetree_probe>)
    set_tests_properties(devicetree_check_${check} PROPERTIES LABELS "lib;app" TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()
