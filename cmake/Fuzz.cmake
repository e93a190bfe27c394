# libFuzzer targets (clang only). With STORYAPP_FUZZ=ON every library is compiled with the fuzzer's coverage
# instrumentation and the sanitizers; each target is one short *Fuzz.cpp linked against the libraries the
# program uses, with its inputs in a `fuzz-corpus/<target>/` folder beside its tests. `ninja fuzzers` builds
# them all; `ctest -L fuzz` replays every corpus once (-runs=0). The normal test build replays the same
# corpora through the same harnesses with GoogleTest, so the inputs stay checked with g++ too.
option(STORYAPP_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(STORYAPP_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "STORYAPP_FUZZ needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++-14")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    enable_testing()
    add_custom_target(fuzzers)
endif()

# storyapp_fuzzer(NAME SOURCE CORPUS [DICT FILE] DEPS ...): the libFuzzer program NAME (named *_fuzz) from
# SOURCE, and a CTest test labelled `fuzz` that replays the CORPUS folder. A DICT (libFuzzer's -dict format,
# kept as fuzz-corpus/NAME.dict beside the corpus) is handed to the replay, which checks that it reads, and is
# the one to use when fuzzing:
#   build/fuzz/NAME -dict=<its .dict> <a scratch folder> <the corpus folder>
# Does nothing unless STORYAPP_FUZZ is on.
function(storyapp_fuzzer name source corpus)
    if(NOT STORYAPP_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "" "DICT" "DEPS" ${ARGN})
    add_executable(${name} EXCLUDE_FROM_ALL ${source})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    add_dependencies(fuzzers ${name})
    set(dict_option)
    if(ARG_DICT)
        set(dict_option -dict=${ARG_DICT})
    endif()
    add_test(NAME ${name}_corpus COMMAND ${name} -runs=0 ${dict_option} ${corpus})
    set_tests_properties(${name}_corpus PROPERTIES LABELS fuzz
        ENVIRONMENT "STORYAPP_BUNDLE=${STORYAPP_BUNDLE_DIR}")
endfunction()
