# Independent checks of the written map file (xmllint with a RELAX NG grammar,
# Python's xml.etree and re) and of the command-line reader on it.
find_program(VEXA_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VEXA_SYSTEM_PYTHON)
    return()
endif()

add_test(NAME mapfile_checks
    COMMAND "${VEXA_SYSTEM_PYTHON}" "${CMAKE_CURRENT_SOURCE_DIR}/mapfile_check.py"
            $<TARGET_FILE:mapfile_sample> "${CMAKE_CURRENT_SOURCE_DIR}/mapfile.rng")
set_tests_properties(mapfile_checks PROPERTIES LABELS "lib;app" TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The real VexaCLI inside the private test network.
if(TARGET VexaCLI)
    add_test(NAME test_map_cli
        COMMAND "${PROJECT_SOURCE_DIR}/tests/testnet/run-in-testnet.sh"
                --sim "${PROJECT_SOURCE_DIR}/tools/vexasim/vexasim.py"
                -- "${VEXA_SYSTEM_PYTHON}" "${CMAKE_CURRENT_SOURCE_DIR}/test_map_cli.py"
                   $<TARGET_FILE:mapfile_sample> $<TARGET_FILE:VexaCLI>)
    set_tests_properties(test_map_cli PROPERTIES
        LABELS "app;cli;network"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VEXA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
        TIMEOUT 600)
    vexa_release_check(test_map_cli TARGETS mapfile_sample VexaCLI)
endif()
