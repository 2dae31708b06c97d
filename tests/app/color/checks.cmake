# Independent checks of the colour model: Python models and standard readers
# (xml.etree, xmllint) against the library's own tables and conversions.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

qt_add_executable(colordump colordump.cpp)
target_link_libraries(colordump PRIVATE app_color)

function(color_add_check name script)
    add_test(NAME ${name}
        COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/${script}" ${ARGN})
    set_tests_properties(${name} PROPERTIES LABELS "lib;app" TIMEOUT 600
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

set(fixture_profiles "${PROJECT_SOURCE_DIR}/resources/FixtureProfiles.xml")
color_add_check(color_check_curves check_curves.py $<TARGET_FILE:colordump>)
color_add_check(color_check_nchannel check_nchannel.py $<TARGET_FILE:colordump> "${fixture_profiles}")
color_add_check(color_check_cct check_cct.py $<TARGET_FILE:colordump>)
color_add_check(color_check_fixture_profiles check_fixture_profiles.py "${fixture_profiles}" $<TARGET_FILE:colordump>)

find_program(XMLLINT_EXECUTABLE xmllint)
if(NOT XMLLINT_EXECUTABLE)
    set(XMLLINT_EXECUTABLE xmllint) # scripts/install-deps.sh installs it
endif()
add_test(NAME color_fixture_profiles_xmllint
    COMMAND "${XMLLINT_EXECUTABLE}" --noout "${fixture_profiles}")
set_tests_properties(color_fixture_profiles_xmllint PROPERTIES LABELS "lib;app")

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
