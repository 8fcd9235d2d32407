#include "qtlayer/core/reference_storage.h"

#include <algorithm>
#include <cstdlib>

#include "qtlayer/core/memory_poisoning.h"

namespace qtl {
namespace {

// Records are cut from slabs one after another and never given back. Each slab starts with the
// address of the one before, so that all stay reachable (nothing for a leak checker to report).
constexpr std::size_t kSlabBytes = 64 * 1024;
// No record needs more (64-bit counts, doubles); it is also the address sanitizer's granule, so
// each record's poisoning is its own.
constexpr std::size_t kAlignment = 8;

struct Slab {
  Slab* previous;
};
constexpr std::size_t kHeader = (sizeof(Slab) + kAlignment - 1) / kAlignment * kAlignment;

// One caller thread: plain process-wide values.
Slab* g_slabs = nullptr;  // every slab, the newest first
char* g_free = nullptr;   // the unused rest of the newest slab
std::size_t g_left = 0;

void* Allocate(std::size_t size) noexcept {
  const std::size_t span = (size + kAlignment - 1) / kAlignment * kAlignment;
  if (span > g_left) {
    const std::size_t bytes = std::max(kSlabBytes, kHeader + span);
    auto* slab = static_cast<Slab*>(std::malloc(bytes));
    if (slab == nullptr) return nullptr;
    slab->previous = g_slabs;
    g_slabs = slab;
    g_free = reinterpret_cast<char*>(slab) + kHeader;
    g_left = bytes - kHeader;
    ASAN_POISON_MEMORY_REGION(g_free, g_left);
  }
  void* record = g_free;
  g_free += span;
  g_left -= span;
  ASAN_UNPOISON_MEMORY_REGION(record, size);
  return record;
}

}  // namespace

void* NeverReusedStorage::operator new(std::size_t size) {
  if (void* record = Allocate(size)) return record;
  throw std::bad_alloc();
}

void* NeverReusedStorage::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}

void NeverReusedStorage::operator delete(void* record, std::size_t size) noexcept {
  ASAN_POISON_MEMORY_REGION(record, size);
}

}  // namespace qtl
