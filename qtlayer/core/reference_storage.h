// Storage for the records behind the library's references: handles, movies, tracks, media, user
// data lists, offscreen worlds, movie controllers, components and sound converters. A record's
// address is the reference that callers hold, and storage once used is never handed out again,
// so a disposed reference can never come to name a newer record: the registries of live records
// refuse it for good. Disposing destroys a record's contents as usual; its own few bytes stay
// reserved for the life of the process (the address sanitizer sees them poisoned, so a read
// through a disposed reference is reported). Records take it by deriving from the type below.
#pragma once

#include <cstddef>
#include <new>

namespace qtl {

struct NeverReusedStorage {
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* record, std::size_t size) noexcept;
};

}  // namespace qtl
