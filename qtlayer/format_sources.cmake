# The movie file format: atoms, the reader, the writer and file access. Included by the qtlayer
# build, which compiles these into the library; the tests and the fuzz target below use them too.
set(qtlayer_format_sources
  ${CMAKE_CURRENT_LIST_DIR}/atoms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movie_file_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movie_file_io_${XOLM_PLATFORM}.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movie_file_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movie_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movie_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sample_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sample_table_atoms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_entries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/time_scales.cpp)

xolm_test(qtlayer_movie_format_test
  ${CMAKE_CURRENT_LIST_DIR}/tests/movie_format_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/sample_table_test.cpp ${qtlayer_format_sources})
target_include_directories(qtlayer_movie_format_test PRIVATE ${CMAKE_SOURCE_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz.cmake)
