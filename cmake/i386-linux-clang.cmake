# 32-bit x86 Linux as i386-linux.cmake, compiled with clang (the sanitizer build).
include(${CMAKE_CURRENT_LIST_DIR}/i386-linux.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
