# -DTARNWICK_FUZZ=ON (with clang): instruments every library for libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer and adds the fuzz targets of tests/fuzz. scripts/fuzz uses it.
option(TARNWICK_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(TARNWICK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TARNWICK_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # clang 14 cannot emit the "function" check for coroutines ("difference across sections").
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
