# Independent checks of the target-fixture conversion and the screen colours:
# Python models against the library, the gamut image through python3-pil and
# pngcheck.
find_program(COLOR_TARGET_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT COLOR_TARGET_PYTHON3)
    set(COLOR_TARGET_PYTHON3 python3)
endif()

qt_add_executable(colortarget_probe colortarget_probe.cpp)
target_link_libraries(colortarget_probe PRIVATE app_color)
add_test(NAME color_check_target
    COMMAND "${COLOR_TARGET_PYTHON3}" "${CMAKE_CURRENT_SOURCE_DIR}/check_color_target.py"
            $<TARGET_FILE:colortarget_probe>)
set_tests_properties(color_check_target PROPERTIES LABELS "lib;app" TIMEOUT 600)

find_program(PNGCHECK_EXECUTABLE pngcheck)
if(NOT PNGCHECK_EXECUTABLE)
    set(PNGCHECK_EXECUTABLE pngcheck) # scripts/install-deps.sh installs it
endif()
add_test(NAME color_check_rgb_gamut
    COMMAND "${COLOR_TARGET_PYTHON3}" "${CMAKE_CURRENT_SOURCE_DIR}/check_rgb_gamut.py"
            "${PROJECT_SOURCE_DIR}/resources/colorpicker/RGBGamut.png" "${PNGCHECK_EXECUTABLE}")
set_tests_properties(color_check_rgb_gamut PROPERTIES LABELS "lib;app" TIMEOUT 300)

# Review renders of the picker images (tools/colorrender/render-screen-images.sh).
qt_add_executable(colorscreen_render colorscreen_render.cpp)
target_link_libraries(colorscreen_render PRIVATE app_color)
