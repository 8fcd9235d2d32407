# Fuzz targets of the readers of outside bytes. Every tree replays each seed corpus as a test
# (qtlayer_NAME_corpus, the target built by the ordinary compiler). The sanitizer tree, built by
# clang, also makes each a libFuzzer binary, qtlayer_NAME_fuzzer, with two tests: the seeds once
# (qtlayer_NAME_fuzzer_corpus) and a run of QTLAYER_FUZZ_SECONDS from them (qtlayer_NAME_fuzz,
# its new inputs and any crash kept in the build tree's fuzz/NAME). A longer run by hand:
#   build-san/bin/qtlayer_NAME_fuzzer -max_total_time=600 build-san/qtlayer/fuzz/NAME/units CORPUS
set(qtlayer_fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
set(QTLAYER_FUZZ_SECONDS 5 CACHE STRING "Seconds that each fuzz target runs in the tests")
set(qtlayer_libfuzzer OFF)
if(XOLM_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(qtlayer_libfuzzer ON)
endif()

# qtlayer_fuzz_target(NAME TARGET_SOURCE CORPUS_DIR SOURCES...)
function(qtlayer_fuzz_target name target_source corpus)
  add_executable(qtlayer_${name}_replay
    ${target_source} ${qtlayer_fuzz_dir}/corpus_replay_main.cpp ${ARGN})
  target_include_directories(qtlayer_${name}_replay PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(qtlayer_${name}_replay PRIVATE ZLIB::ZLIB)
  add_test(NAME qtlayer_${name}_corpus COMMAND qtlayer_${name}_replay ${corpus})
  if(NOT qtlayer_libfuzzer)
    return()
  endif()
  add_executable(qtlayer_${name}_fuzzer ${target_source} ${ARGN})
  target_include_directories(qtlayer_${name}_fuzzer PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(qtlayer_${name}_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(qtlayer_${name}_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(qtlayer_${name}_fuzzer PRIVATE ZLIB::ZLIB)
  # A list of files makes libFuzzer run each once.
  file(GLOB corpus_files CONFIGURE_DEPENDS ${corpus}/*)
  add_test(NAME qtlayer_${name}_fuzzer_corpus COMMAND qtlayer_${name}_fuzzer ${corpus_files})
  # New inputs go to the first directory, so the seeds stay as they are.
  set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${name})
  file(MAKE_DIRECTORY ${work}/units)
  add_test(NAME qtlayer_${name}_fuzz
    COMMAND qtlayer_${name}_fuzzer -max_total_time=${QTLAYER_FUZZ_SECONDS} -print_final_stats=1
      -artifact_prefix=${work}/ ${work}/units ${corpus})
  set_tests_properties(qtlayer_${name}_fuzz PROPERTIES TIMEOUT 120)
endfunction()

set(qtlayer_root ${qtlayer_fuzz_dir}/..)
qtlayer_fuzz_target(movie_reader ${qtlayer_fuzz_dir}/movie_reader_fuzz.cpp
  ${qtlayer_fuzz_dir}/corpus ${qtlayer_format_sources})
qtlayer_fuzz_target(snd_resource ${qtlayer_fuzz_dir}/snd_resource_fuzz.cpp
  ${qtlayer_fuzz_dir}/snd_corpus ${qtlayer_format_sources}
  ${qtlayer_root}/sound/snd_resource.cpp ${qtlayer_root}/sound/sound_formats.cpp)
qtlayer_fuzz_target(dib ${qtlayer_fuzz_dir}/dib_fuzz.cpp ${qtlayer_fuzz_dir}/dib_corpus
  ${qtlayer_root}/core/errors.cpp ${qtlayer_root}/core/handles.cpp
  ${qtlayer_root}/core/reference_storage.cpp ${qtlayer_root}/imaging/dib_conversion.cpp
  ${qtlayer_root}/imaging/pictures.cpp ${qtlayer_root}/imaging/pixel_formats.cpp
  ${CMAKE_SOURCE_DIR}/xolmhost/classes/picture_dib.cpp)
qtlayer_fuzz_target(sound_file ${qtlayer_fuzz_dir}/sound_file_fuzz.cpp
  ${qtlayer_fuzz_dir}/sound_file_corpus ${qtlayer_root}/sound/sound_formats.cpp
  ${CMAKE_SOURCE_DIR}/xolmhost/classes/sound_file.cpp)
qtlayer_fuzz_target(sample_description ${qtlayer_fuzz_dir}/sample_description_fuzz.cpp
  ${qtlayer_fuzz_dir}/description_corpus ${qtlayer_root}/movies/sample_descriptions.cpp)
qtlayer_fuzz_target(esds ${qtlayer_fuzz_dir}/esds_fuzz.cpp ${qtlayer_fuzz_dir}/esds_corpus
  ${qtlayer_root}/movies/description_extensions.cpp)
qtlayer_fuzz_target(exif ${qtlayer_fuzz_dir}/exif_fuzz.cpp ${qtlayer_fuzz_dir}/exif_corpus
  ${CMAKE_SOURCE_DIR}/xolmhost/classes/exif_orientation.cpp)
qtlayer_fuzz_target(atom_container ${qtlayer_fuzz_dir}/atom_container_fuzz.cpp
  ${qtlayer_fuzz_dir}/atom_corpus ${qtlayer_root}/core/atom_containers.cpp
  ${qtlayer_root}/core/handles.cpp ${qtlayer_root}/core/reference_storage.cpp
  ${qtlayer_root}/core/errors.cpp)
