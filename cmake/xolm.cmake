# Helpers shared by every deliverable's CMakeLists.

# Platform files are named NAME_posix.cpp or NAME_win32.cpp; XOLM_PLATFORM is that suffix.
if(WIN32)
  set(XOLM_PLATFORM win32)
  set(XOLM_PLUGIN_SUFFIX .dll)
  # Every dependency is linked statically: a library found by name (pkg-config's -lz) is never an
  # import library, so that each binary imports only system DLLs.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
else()
  set(XOLM_PLATFORM posix)
  set(XOLM_PLUGIN_SUFFIX .so)
endif()

# xolm_exports_only(TARGET BASE): the target exports only the names listed in BASE.exports (an
# ELF version script) or, for Windows, BASE.def.
function(xolm_exports_only target base)
  if(WIN32)
    target_sources(${target} PRIVATE ${base}.def)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${base}.def)
  else()
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${base}.exports)
    target_link_options(${target} PRIVATE -Wl,--version-script=${base}.exports ${XOLM_NO_UNDEFINED})
  endif()
endfunction()

# xolm_plugin(NAME SOURCES...): a plug-in at plugins/NAME.so (NAME.dll) that exports only
# XOLMPluginMain.
function(xolm_plugin name)
  add_library(${name} MODULE ${ARGN} ${CMAKE_SOURCE_DIR}/host/plugin_main.cpp)
  target_link_libraries(${name} PRIVATE xolm_plugin_side)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ${XOLM_PLUGIN_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${XOLM_PLUGIN_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  xolm_exports_only(${name} ${CMAKE_SOURCE_DIR}/host/plugin)
  # Tests find the plug-in through this property.
  set_property(GLOBAL APPEND PROPERTY XOLM_PLUGINS ${name})
endfunction()

# xolm_test(NAME SOURCES... [LIBS libs...]): a GoogleTest executable run by CTest.
# Tests reach built plug-ins through the XOLM_PLUGIN_DIR definition.
function(xolm_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE GTest::gtest xolm_test_main xolm_test_support ${T_LIBS})
  target_compile_definitions(${name} PRIVATE XOLM_PLUGIN_DIR="${XOLM_PLUGIN_DIR}"
    XOLM_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}" XOLM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # A cross build lists its tests when CTest runs, under the emulator, not while building.
  if(CMAKE_CROSSCOMPILING)
    set(discovery DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${discovery} PROPERTIES TIMEOUT 600)
endfunction()

# xolm_benchmark(NAME SOURCES... [LIBS libs...]): a Google Benchmark executable for ./run bench.
function(xolm_benchmark name)
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  add_executable(${name} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE xolm_bench_pairs ${B_LIBS})
  target_compile_definitions(${name} PRIVATE XOLM_PLUGIN_DIR="${XOLM_PLUGIN_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
