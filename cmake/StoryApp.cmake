# Precompiled headers (STORYAPP_PCH): the heavy headers that most files include, parsed once per kind of
# target (libraries; tests with GoogleTest) and reused by every target of that kind. Defines and include
# folders may differ between the targets; options that change code generation may not: g++ then refuses the
# precompiled header, and -Winvalid-pch with -Werror makes that an error instead of a silent slowdown.
set(STORYAPP_PCH_HEADERS <algorithm> <chrono> <functional> <map> <memory> <mutex> <optional> <string>
    <string_view> <unordered_map> <vector> <nlohmann/json.hpp>)
if(STORYAPP_PCH)
    # Every target compiles with -pthread (GLib's flags bring it to some): a precompiled header is only
    # reused under the same threading option.
    add_compile_options(-pthread)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/storyapp_pch.cpp CONTENT "")
    add_library(storyapp_pch_library OBJECT ${CMAKE_BINARY_DIR}/storyapp_pch.cpp)
    target_link_libraries(storyapp_pch_library PRIVATE nlohmann_json::nlohmann_json Threads::Threads)
    target_precompile_headers(storyapp_pch_library PRIVATE ${STORYAPP_PCH_HEADERS})
    if(STORYAPP_TESTS)
        add_library(storyapp_pch_tests OBJECT ${CMAKE_BINARY_DIR}/storyapp_pch.cpp)
        target_link_libraries(storyapp_pch_tests PRIVATE nlohmann_json::nlohmann_json GTest::gtest GTest::gmock Threads::Threads)
        target_precompile_headers(storyapp_pch_tests PRIVATE ${STORYAPP_PCH_HEADERS} <gtest/gtest.h>
            <gmock/gmock.h>)
    endif()
endif()

# storyapp_use_pch(TARGET HOST): TARGET reuses the precompiled headers of HOST (when STORYAPP_PCH is on).
function(storyapp_use_pch target host)
    if(STORYAPP_PCH AND TARGET ${host})
        target_precompile_headers(${target} REUSE_FROM ${host})
    endif()
endfunction()

# storyapp_library(NAME DIR [DEPS ...]): a static library of every .cpp under DIR except tests (*Test.cpp)
# and fuzz targets (*Fuzz.cpp), with includes rooted at the repository root.
function(storyapp_library name dir)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(FILTER sources EXCLUDE REGEX "(Test|Fuzz|Bench)\\.cpp$")
    list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
    if(NOT sources)
        # A layer that has only headers so far still gives a library to link.
        set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
        file(CONFIGURE OUTPUT ${sources} CONTENT "")
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    storyapp_use_pch(${name} storyapp_pch_library)
endfunction()

# storyapp_tests(NAME DIR [DEPS ...]): one test executable of every *Test.cpp under DIR, or under each folder
# of a list DIR (sub-folders included unless EXCLUDE_DIRS names them), registered with CTest in shards
# (storyapp_test_shards).
function(storyapp_tests name dir)
    if(NOT STORYAPP_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE_DIRS" ${ARGN})
    set(sources)
    list(LENGTH dir folders)
    foreach(one ${dir}) # one folder or a list of them
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${one}/*Test.cpp")
        list(APPEND sources ${found})
        if(folders GREATER 1 AND found)
            # Each folder's files are batched together as in a program of their own: file-scope helpers
            # of the same name in two folders never meet in one batch.
            string(MAKE_C_IDENTIFIER "${one}" group)
            set_source_files_properties(${found} PROPERTIES UNITY_GROUP ${group})
        endif()
    endforeach()
    foreach(ex ${ARG_EXCLUDE_DIRS})
        list(FILTER sources EXCLUDE REGEX "^${ex}/")
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    if(folders GREATER 1)
        set_target_properties(${name} PROPERTIES UNITY_BUILD_MODE GROUP)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} testing_main GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE STORYAPP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    storyapp_use_pch(${name} storyapp_pch_tests)
    # The content servers the tests start share one cache of the sample pictures they draw.
    storyapp_test_shards(${name} ENVIRONMENT "STORYAPP_BUNDLE=${STORYAPP_BUNDLE_DIR}"
        "STORYAPP_SAMPLE_CACHE=${CMAKE_BINARY_DIR}/sample-cache")
endfunction()

# storyapp_test_shards(TARGET [ENVIRONMENT VAR=VALUE...]): registers the GoogleTest program TARGET with CTest
# as a few tests, each running one shard of its tests in one process (scripts/run-test-shard: GoogleTest's
# sharding, a crashed test's shard-mates run again, failures reported test by test). A test program starts
# slowly under the sanitizers, so one process per test would spend most of the suite starting processes.
# The number of shards and the program's run time come from cmake/TestShards.cmake
# (STORYAPP_TEST_SECONDS_<TARGET>); CTest starts the longest shards first.
function(storyapp_test_shards target)
    cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
    set(seconds ${STORYAPP_TEST_SECONDS_${target}})
    if(NOT seconds)
        set(seconds ${STORYAPP_TEST_SHARD_SECONDS})
    endif()
    # As many shards as the run time needs, each about STORYAPP_TEST_SHARD_SECONDS long.
    math(EXPR shards "(${seconds} + ${STORYAPP_TEST_SHARD_SECONDS} - 1) / ${STORYAPP_TEST_SHARD_SECONDS}")
    math(EXPR cost "${seconds} / ${shards}")
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        set(test ${target}-${number}of${shards})
        add_test(NAME ${test} COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/scripts/run-test-shard
            --test-timeout ${STORYAPP_TEST_TIMEOUT} $<TARGET_FILE:${target}> ${shards} ${index})
        set_tests_properties(${test} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}" COST ${cost}
            TIMEOUT ${STORYAPP_TEST_SHARD_TIMEOUT} LABELS unit)
    endforeach()
endfunction()

# storyapp_unity_exclude(TARGET_DIR FILE...): keeps FILEs (paths from the repository root) out of the unity
# batches of the targets defined in TARGET_DIR (the folder whose CMakeLists.txt creates them). For a file
# whose file-scope helpers (anonymous namespace, static) clash with another file's of the same target;
# renaming the helpers lets it join a batch again.
function(storyapp_unity_exclude target_dir)
    set(files ${ARGN})
    list(TRANSFORM files PREPEND "${CMAKE_SOURCE_DIR}/")
    set_source_files_properties(${files} DIRECTORY "${CMAKE_SOURCE_DIR}/${target_dir}"
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
