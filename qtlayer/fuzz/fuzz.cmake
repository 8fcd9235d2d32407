# Fuzz targets of qtlayer's readers. Each seed corpus is replayed as a test by an ordinary build
# of its target; with clang available the libFuzzer build is made too (run it by hand, e.g.
#   bin/qtlayer_movie_reader_fuzzer -max_total_time=60 <scratch dir> <qtlayer/fuzz/corpus>).
set(qtlayer_fuzz_dir ${CMAKE_CURRENT_LIST_DIR})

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
    message(STATUS "qtlayer: no i386 libFuzzer runtime; only the corpus replays are built")
  endif()
endif()

# qtlayer_fuzz_target(NAME TARGET_SOURCE CORPUS_DIR SOURCES...): the replay qtlayer_NAME_replay
# with its test qtlayer_NAME_corpus and, where it can be built, the libFuzzer binary
# qtlayer_NAME_fuzzer with its test qtlayer_NAME_fuzzer_corpus.
function(qtlayer_fuzz_target name target_source corpus)
  add_executable(qtlayer_${name}_replay
    ${target_source} ${qtlayer_fuzz_dir}/corpus_replay_main.cpp ${ARGN})
  target_include_directories(qtlayer_${name}_replay PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(qtlayer_${name}_replay PRIVATE ZLIB::ZLIB)
  add_test(NAME qtlayer_${name}_corpus COMMAND qtlayer_${name}_replay ${corpus})
  if(NOT (QTLAYER_CLANGXX AND QTLAYER_LIBFUZZER_WORKS))
    return()
  endif()
  set(fuzzer ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/qtlayer_${name}_fuzzer)
  add_custom_command(OUTPUT ${fuzzer}
    COMMAND ${QTLAYER_CLANGXX} -m32 -msse2 -std=c++20 -g -O1 -Wall -Wextra
      -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
      -I${CMAKE_SOURCE_DIR} ${target_source} ${ARGN} -lz -o ${fuzzer}
    DEPENDS ${target_source} ${ARGN}
    COMMENT "libFuzzer build of qtlayer_${name}"
    VERBATIM)
  add_custom_target(qtlayer_${name}_fuzzer ALL DEPENDS ${fuzzer})
  # The libFuzzer build replays the corpus too (a list of files makes it run each once).
  file(GLOB corpus_files CONFIGURE_DEPENDS ${corpus}/*)
  add_test(NAME qtlayer_${name}_fuzzer_corpus COMMAND ${fuzzer} ${corpus_files})
endfunction()

qtlayer_fuzz_target(movie_reader ${qtlayer_fuzz_dir}/movie_reader_fuzz.cpp
  ${qtlayer_fuzz_dir}/corpus ${qtlayer_format_sources})
qtlayer_fuzz_target(snd_resource ${qtlayer_fuzz_dir}/snd_resource_fuzz.cpp
  ${qtlayer_fuzz_dir}/snd_corpus ${qtlayer_format_sources}
  ${qtlayer_fuzz_dir}/../sound/snd_resource.cpp ${qtlayer_fuzz_dir}/../sound/sound_formats.cpp)
qtlayer_fuzz_target(atom_container ${qtlayer_fuzz_dir}/atom_container_fuzz.cpp
  ${qtlayer_fuzz_dir}/atom_corpus ${qtlayer_fuzz_dir}/../core/atom_containers.cpp
  ${qtlayer_fuzz_dir}/../core/handles.cpp ${qtlayer_fuzz_dir}/../core/errors.cpp)
