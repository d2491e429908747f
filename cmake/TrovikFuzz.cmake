# The fuzzing build (-DTROVIK_FUZZ=ON, clang only): every library is instrumented for the
# fuzzer's coverage and checked by AddressSanitizer and UndefinedBehaviorSanitizer; any report
# stops the process, so the fuzzer keeps the input that caused it.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TROVIK_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
