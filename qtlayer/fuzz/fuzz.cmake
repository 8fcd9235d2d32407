# The movie reader's fuzz target. The seed corpus is replayed as a test by an ordinary build of
# the target; with clang available the libFuzzer build is made too (run it by hand:
#   bin/qtlayer_movie_reader_fuzzer -max_total_time=60 <scratch dir> <qtlayer/fuzz/corpus>).
set(qtlayer_fuzz_dir ${CMAKE_CURRENT_LIST_DIR})

add_executable(qtlayer_movie_reader_replay
  ${qtlayer_fuzz_dir}/movie_reader_fuzz.cpp ${qtlayer_fuzz_dir}/corpus_replay_main.cpp
  ${qtlayer_format_sources})
target_include_directories(qtlayer_movie_reader_replay PRIVATE ${CMAKE_SOURCE_DIR})
add_test(NAME qtlayer_movie_reader_corpus
  COMMAND qtlayer_movie_reader_replay ${qtlayer_fuzz_dir}/corpus)

# The libFuzzer build needs clang with the i386 fuzzer runtime: try it once at configure time.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(QTLAYER_CLANGXX NAMES clang++ clang++-14)
endif()
if(QTLAYER_CLANGXX AND NOT DEFINED QTLAYER_LIBFUZZER_WORKS)
  set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/qtlayer_libfuzzer_probe)
  file(WRITE ${probe_dir}/probe.cpp
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(
    COMMAND ${QTLAYER_CLANGXX} -m32 -fsanitize=fuzzer,address,undefined ${probe_dir}/probe.cpp
      -o ${probe_dir}/probe
    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(QTLAYER_LIBFUZZER_WORKS ON CACHE BOOL "clang can build i386 libFuzzer targets")
  else()
    set(QTLAYER_LIBFUZZER_WORKS OFF CACHE BOOL "clang can build i386 libFuzzer targets")
    message(STATUS "qtlayer: no i386 libFuzzer runtime; only the corpus replay is built")
  endif()
endif()
if(QTLAYER_CLANGXX AND QTLAYER_LIBFUZZER_WORKS)
  set(fuzzer ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/qtlayer_movie_reader_fuzzer)
  add_custom_command(OUTPUT ${fuzzer}
    COMMAND ${QTLAYER_CLANGXX} -m32 -msse2 -std=c++20 -g -O1 -Wall -Wextra
      -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
      -I${CMAKE_SOURCE_DIR} ${qtlayer_fuzz_dir}/movie_reader_fuzz.cpp ${qtlayer_format_sources}
      -o ${fuzzer}
    DEPENDS ${qtlayer_fuzz_dir}/movie_reader_fuzz.cpp ${qtlayer_format_sources}
    COMMENT "libFuzzer build of the movie reader"
    VERBATIM)
  add_custom_target(qtlayer_movie_reader_fuzzer ALL DEPENDS ${fuzzer})
  # The libFuzzer build replays the corpus too (a list of files makes it run each once).
  file(GLOB qtlayer_fuzz_corpus CONFIGURE_DEPENDS ${qtlayer_fuzz_dir}/corpus/*)
  add_test(NAME qtlayer_movie_reader_fuzzer_corpus COMMAND ${fuzzer} ${qtlayer_fuzz_corpus})
endif()
