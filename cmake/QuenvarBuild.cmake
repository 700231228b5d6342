# Build-wide settings and the helpers every subsystem's CMakeLists uses.

if(QV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(QV_FUZZ)
    # Coverage for every library, not only the fuzz targets' own files.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Leaks that system libraries keep by design are not ours to report.
set(QV_TEST_ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")

# Our own code builds warning-free; third-party headers come in as system includes. Warnings
# stop the development and CI flavours (QV_WERROR); a packager's build with whatever compiler
# it has only reports them.
function(qv_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(QV_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # GCC 12 reports false overlaps inside std::basic_string when optimising (its bug 105329).
        target_compile_options(${target} PRIVATE -Wno-restrict)
        if(QV_SANITIZE)
            # ... and, with the sanitizers at -O2, uninitialised members inside std::function.
            target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
        endif()
    endif()
endfunction()

# A static library of one subsystem, from every .cpp in its folder.
# REGISTRARS names the library's files that register it with the engine at start-up: nothing
# calls them, so they are built apart and handed to every program that links the library, where
# the linker keeps them (an archive member nobody refers to would be left out).
function(qv_library name)
    cmake_parse_arguments(ARG "" "" "LIBS;REGISTRARS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(TRANSFORM ARG_REGISTRARS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    if(ARG_REGISTRARS)
        list(REMOVE_ITEM sources ${ARG_REGISTRARS})
    endif()
    if(NOT sources)
        # A subsystem whose first files are still to come: it only passes its dependencies on.
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${ARG_LIBS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    qv_warnings(${name})
    if(ARG_REGISTRARS)
        add_library(${name}_registrars OBJECT ${ARG_REGISTRARS})
        target_include_directories(${name}_registrars PRIVATE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name}_registrars PRIVATE ${ARG_LIBS})
        qv_warnings(${name}_registrars)
        target_link_libraries(${name} INTERFACE $<TARGET_OBJECTS:${name}_registrars>)
    endif()
endfunction()

# Test code is built for a quick compile rather than speed: the framework's headers once per
# executable, and little optimisation (the libraries under test keep the build's own level).
# QV_TEST_TMP names a scratch folder private to the test process (tests/support/scratch_folder.h).
function(qv_test_build_options target tmp)
    set_property(TARGET ${target} PROPERTY QV_SCRATCH "${tmp}")
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>
        "${PROJECT_SOURCE_DIR}/tests/support/scratch_folder.h")
    target_compile_definitions(${target} PRIVATE
        "QV_TEST_TMP=::quenvar_tests::ScratchFolder(\"${tmp}\")")
    target_compile_options(${target} PRIVATE -O1)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # At -O1 GCC 12 takes std::string concatenation for writes past the string's bounds.
        target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
    endif()
endfunction()

# Tests that show windows each take an X display from CTest's resources (type x_display), so
# that no two of them share one. A display's id is its number; the id "inherited" is the display
# the test run was started on. The build's own list holds that one alone, which makes such tests
# take turns; scripts/test.sh starts several displays and hands CTest a list of them
# (--resource-spec-file) so that they run side by side.
file(WRITE ${CMAKE_BINARY_DIR}/x_displays.json
    "{\"version\": {\"major\": 1, \"minor\": 0},\n"
    " \"local\": [{\"x_display\": [{\"id\": \"inherited\"}]}]}\n")
set(CTEST_RESOURCE_SPEC_FILE ${CMAKE_BINARY_DIR}/x_displays.json)
set(QV_X_DISPLAY_TEST RESOURCE_GROUPS x_display:1)

# The tests of one GoogleTest executable, for CTest. Those that ask the real player (their names
# say "Player" or "Played") are labelled `player`: the player plays for a time of its own clock,
# which a loaded machine can stretch, so the test run gives them alone a second try.
set(QV_PLAYER_TESTS "*Player*:*Played*")
#
# Each process's scratch folder goes when it ends (tests/support/scratch_folder.h); once every
# test of the executable has run, "scratch.<target>" fails if anything is left in the scratch
# folder, naming it, and removes it.
function(qv_discover_tests target)
    cmake_parse_arguments(ARG "" "DISCOVERY_MODE" "PROPERTIES" ${ARGN})
    set(common DISCOVERY_TIMEOUT 120 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    if(ARG_DISCOVERY_MODE)
        list(APPEND common DISCOVERY_MODE ${ARG_DISCOVERY_MODE})
    endif()
    get_property(scratch TARGET ${target} PROPERTY QV_SCRATCH)
    if(scratch)
        add_test(NAME scratch.${target}
            COMMAND ${CMAKE_COMMAND} -DFOLDER=${scratch}
                    -P ${PROJECT_SOURCE_DIR}/cmake/CheckScratch.cmake)
        set_tests_properties(scratch.${target} PROPERTIES FIXTURES_CLEANUP scratch.${target})
        list(APPEND ARG_PROPERTIES FIXTURES_REQUIRED scratch.${target})
    endif()
    gtest_discover_tests(${target} ${common} TEST_FILTER "-${QV_PLAYER_TESTS}"
        PROPERTIES ENVIRONMENT "${QV_TEST_ENVIRONMENT}" ${ARG_PROPERTIES})
    gtest_discover_tests(${target} ${common} TEST_FILTER "${QV_PLAYER_TESTS}"
        PROPERTIES ENVIRONMENT "${QV_TEST_ENVIRONMENT}" LABELS player ${ARG_PROPERTIES})
endfunction()

# One GoogleTest executable from every tests/*_test.cpp of the calling folder.
# Tests find fixtures through QV_SOURCE_DIR and scratch space through QV_TEST_TMP.
function(qv_tests name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    qv_warnings(${name})
    qv_test_build_options(${name} "${CMAKE_CURRENT_BINARY_DIR}/tmp")
    qv_discover_tests(${name})
endfunction()

# A fuzz target over one input format. With QV_FUZZ (a build whose tests run under the
# sanitizers too) it is a libFuzzer binary and a test
# "fuzz.<name>" replays its seed corpus and then runs QV_FUZZ_RUNS mutations from a seed fixed
# by the target's name (QV_FUZZ_SECONDS caps the time). Without it the same
# entry point is linked to a replay driver, and a test feeds it every seed and every past crash
# (files under <corpus>), so the ordinary test run keeps them fixed; QV_CORPUS_REPLAY=OFF leaves
# them out of a build whose corpora the fuzz build replays anyway.
set(QV_FUZZ_SECONDS 240 CACHE STRING "The most time each fuzz test may take in the fuzz build")
set(QV_FUZZ_RUNS 8000 CACHE STRING "How many mutated inputs each fuzz test runs in the fuzz build")
function(qv_fuzzer name source corpus)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    if(NOT QV_FUZZ AND NOT QV_CORPUS_REPLAY)
        return()
    endif()
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    qv_warnings(${name})
    if(QV_FUZZ)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        # The same seed for a target in every run, different between targets.
        string(MD5 seed_hash ${name})
        string(SUBSTRING ${seed_hash} 0 7 seed_hex)
        math(EXPR seed "0x${seed_hex} + 1")
        add_test(NAME fuzz.${name}
            COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DCORPUS=${corpus}
                    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name}.work -DSECONDS=${QV_FUZZ_SECONDS}
                    -DSEED=${seed} -DRUNS=${QV_FUZZ_RUNS}
                    -P ${PROJECT_SOURCE_DIR}/cmake/RunFuzzer.cmake)
        # Each run takes far longer than most tests, so they start first (COST; a fresh build
        # has no times to order by) rather than end the test run alone.
        set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 900 COST 50
            ENVIRONMENT "${QV_TEST_ENVIRONMENT}")
    else()
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay.cpp)
        add_test(NAME replay.${name} COMMAND ${name} ${corpus})
        set_tests_properties(replay.${name} PROPERTIES ENVIRONMENT "${QV_TEST_ENVIRONMENT}")
    endif()
endfunction()
