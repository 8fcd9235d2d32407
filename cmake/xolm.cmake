# Helpers shared by every deliverable's CMakeLists.

# xolm_plugin(NAME SOURCES...): a plug-in at plugins/NAME.so that exports only XOLMPluginMain.
function(xolm_plugin name)
  add_library(${name} MODULE ${ARGN} ${CMAKE_SOURCE_DIR}/host/plugin_main.cpp)
  target_link_libraries(${name} PRIVATE xolm_plugin_side)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${XOLM_PLUGIN_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/host/plugin.exports)
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/host/plugin.exports ${XOLM_NO_UNDEFINED})
  # Tests find the plug-in through this property.
  set_property(GLOBAL APPEND PROPERTY XOLM_PLUGINS ${name})
endfunction()

# xolm_test(NAME SOURCES... [LIBS libs...]): a GoogleTest executable run by CTest.
# Tests reach built plug-ins through the XOLM_PLUGIN_DIR definition.
function(xolm_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main xolm_test_support ${T_LIBS})
  target_compile_definitions(${name} PRIVATE XOLM_PLUGIN_DIR="${XOLM_PLUGIN_DIR}"
    XOLM_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}" XOLM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# xolm_benchmark(NAME SOURCES... [LIBS libs...]): a Google Benchmark executable for ./run bench.
function(xolm_benchmark name)
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  add_executable(${name} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE xolm_bench_pairs ${B_LIBS})
  target_compile_definitions(${name} PRIVATE XOLM_PLUGIN_DIR="${XOLM_PLUGIN_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
