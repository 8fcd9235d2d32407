// Marking memory usable or not for the address sanitizer, where the library keeps memory of its
// own past its users' view of it (spare blocks, the slack of handles, disposed records): no-ops
// in a build without the sanitizer, and where the compiler has no sanitizer headers.
#pragma once

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif
