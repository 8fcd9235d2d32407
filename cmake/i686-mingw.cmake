# 32-bit Windows with mingw-w64 (the -posix variant, for std::thread and std::mutex), every
# binary linked -static so that it imports only system DLLs. Programs run under Wine.
# XOLM_WINDOWS_DEPS names the prefix of the static dependencies (cmake/windows_deps.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_AR i686-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB i686-w64-mingw32-ranlib CACHE FILEPATH "")
# No hot/cold function splitting: for a function whose cold part ends up empty GCC still emits an
# unwind entry (FDE) of length zero, at the address where the next function's cold part starts.
# The DWARF unwinder linked into each program sorts its FDEs by start address and searches them
# in halves; when it lands on the empty one it skips the real one beside it, finds no unwind
# information for the frame, and aborts inside _Unwind_Resume. (ELF links drop such FDEs from
# their search table; PE links have none.)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -fno-reorder-blocks-and-partition")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -fno-reorder-blocks-and-partition")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# try_compile projects read this file again: hand them the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES XOLM_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32 ${XOLM_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${XOLM_WINDOWS_DEPS}/lib/pkgconfig:/usr/i686-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Static libraries: their own dependencies (Libs.private) are linked too.
set(PKG_CONFIG_ARGN --static)
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(ZLIB_USE_STATIC_LIBS TRUE)
