# Writes BuildInfo.h with the build number and the seven-digit commit id of
# the source tree (0000000 without git or outside a repository). The file is
# rewritten only when its text changes, so an unchanged tree rebuilds nothing.
set(commit "0000000")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
    execute_process(COMMAND "${GIT_PROGRAM}" -C "${SOURCE_DIR}" rev-parse --short=7 HEAD
        OUTPUT_VARIABLE git_commit RESULT_VARIABLE git_result ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(git_result EQUAL 0 AND git_commit MATCHES "^[0-9a-f]+$")
        string(SUBSTRING "${git_commit}" 0 7 commit)
    endif()
endif()
if(NOT BUILD_NUMBER MATCHES "^[0-9]+$")
    message(FATAL_ERROR "Build number must be a decimal integer, not '${BUILD_NUMBER}'")
endif()
set(text "#pragma once\n// Written by the build (WriteBuildInfo.cmake).\nconstexpr int LUMASET_BUILD_NUMBER = ${BUILD_NUMBER};\nconstexpr char LUMASET_COMMIT_ID[] = \"${commit}\";\n")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
    if(old STREQUAL text)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
