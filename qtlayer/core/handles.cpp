#include "qtlayer/core/handles.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "qtlayer/core/errors.h"
#include "qtlayer/core/memory_poisoning.h"
#include "qtlayer/core/reference_storage.h"

namespace qtl {
namespace {

// The master pointer comes first, so a Handle is the address of the block record.
// What a Handle points at: the block's current address. Its storage is never reused
// (reference_storage.h), so a disposed handle never names a newer one; it is all that a handle
// keeps for the life of the process, a few bytes.
struct MasterPointer : NeverReusedStorage {
  Ptr data;
};
static_assert(offsetof(MasterPointer, data) == 0);

// The rest of a live handle.
struct HandleBlock {
  MasterPointer* master;
  Size size;
  Size capacity;
  SignedByte state;
  Ptr& data() const noexcept { return master->data; }
};

std::unordered_map<const MasterPointer*, HandleBlock>& LiveBlocks() {
  static std::unordered_map<const MasterPointer*, HandleBlock> blocks;
  return blocks;
}

const MasterPointer* MasterOf(Handle h) noexcept { return reinterpret_cast<const MasterPointer*>(h); }

// Large blocks disposed of lately, kept for the next handles of about their size. A program that
// takes one frame picture after another (and a bitmap of each) then reuses the same memory
// instead of having fresh pages mapped and cleared for every frame.
struct SpareBlock {
  void* data;
  Size capacity;
};
constexpr Size kSpareMinimum = 256 * 1024;
constexpr Size kSpareMaximum = 16 * 1024 * 1024;  // so that at most 64 MB are kept
std::array<SpareBlock, 4> g_spares{};  // most recently disposed of last; data null = empty

// For the address sanitizer: the first `size` bytes of a block are usable, the slack up to its
// capacity is not, so a read past a handle's size is reported even inside a reused block.
void MarkUsable(void* data, Size size, Size capacity) noexcept {
  ASAN_UNPOISON_MEMORY_REGION(data, static_cast<std::size_t>(size));
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(data) + size, static_cast<std::size_t>(capacity - size));
}

// A spare that holds `byteCount` without wasting more than a quarter of it; null when none.
void* TakeSpare(Size byteCount, Size& capacity) noexcept {
  if (byteCount < kSpareMinimum) return nullptr;
  for (SpareBlock& spare : g_spares) {
    if (spare.data == nullptr || spare.capacity < byteCount || spare.capacity - byteCount > byteCount / 4)
      continue;
    void* data = spare.data;
    capacity = spare.capacity;
    spare = SpareBlock{};
    MarkUsable(data, byteCount, capacity);
    return data;
  }
  return nullptr;
}

// Keeps a large block as a spare, giving up the oldest spare when all are taken. A spare is
// poisoned for the address sanitizer, so a read through a disposed-of handle is still caught.
void FreeBlockData(void* data, Size capacity) noexcept {
  if (capacity < kSpareMinimum || capacity > kSpareMaximum) {
    ASAN_UNPOISON_MEMORY_REGION(data, static_cast<std::size_t>(capacity));
    return std::free(data);
  }
  SpareBlock& oldest = g_spares.front();
  if (oldest.data != nullptr) ASAN_UNPOISON_MEMORY_REGION(oldest.data, oldest.capacity);
  std::free(oldest.data);
  std::rotate(g_spares.begin(), g_spares.begin() + 1, g_spares.end());
  g_spares.back() = SpareBlock{data, capacity};
  ASAN_POISON_MEMORY_REGION(data, capacity);
}

HandleBlock* BlockOf(Handle h) noexcept {
  if (h == nullptr) {
    SetMemError(nilHandleErr);
    return nullptr;
  }
  const auto live = LiveBlocks().find(MasterOf(h));
  if (live == LiveBlocks().end()) {
    SetMemError(memWZErr);
    return nullptr;
  }
  SetMemError(noErr);
  return &live->second;
}

Handle MakeHandle(Size byteCount, bool clear) noexcept {
  if (byteCount < 0 || byteCount > kMaxHandleSize) {
    SetMemError(memFullErr);
    return nullptr;
  }
  // Never a null address, so *h is usable even for an empty block.
  Size capacity = byteCount > 0 ? byteCount : 1;
  void* data = TakeSpare(byteCount, capacity);
  if (data != nullptr && clear) std::memset(data, 0, static_cast<std::size_t>(byteCount));
  if (data == nullptr) {
    data = clear ? std::calloc(static_cast<std::size_t>(capacity), 1) : std::malloc(static_cast<std::size_t>(capacity));
    if (data != nullptr) MarkUsable(data, byteCount, capacity);
  }
  auto* master = data != nullptr ? new (std::nothrow) MasterPointer{{}, static_cast<Ptr>(data)} : nullptr;
  bool live = false;
  if (master != nullptr) {
    try {
      LiveBlocks().emplace(master, HandleBlock{master, byteCount, capacity, 0});
      live = true;
    } catch (...) {
      delete master;
    }
  }
  if (!live) {
    FreeBlockData(data, capacity);
    SetMemError(memFullErr);
    return nullptr;
  }
  SetMemError(noErr);
  return &master->data;
}

// Grows or shrinks the block; a locked block must stay where it is, so it only grows within
// its capacity.
bool Resize(HandleBlock& block, Size newSize) noexcept {
  if (newSize < 0 || newSize > kMaxHandleSize) {
    SetMemError(newSize < 0 ? paramErr : memFullErr);
    return false;
  }
  if (newSize > block.capacity) {
    if ((block.state & kHandleIsLockedBit) != 0) {
      SetMemError(memFullErr);
      return false;
    }
    // Grow geometrically so that repeated appends stay linear.
    const int64_t wanted = std::max<int64_t>(newSize, int64_t{block.capacity} * 3 / 2);
    const Size capacity = static_cast<Size>(std::min<int64_t>(wanted, kMaxHandleSize));
    // realloc copies the whole old block, slack included.
    ASAN_UNPOISON_MEMORY_REGION(block.data(), static_cast<std::size_t>(block.capacity));
    void* moved = std::realloc(block.data(), static_cast<std::size_t>(capacity));
    if (moved == nullptr) {
      MarkUsable(block.data(), block.size, block.capacity);
      SetMemError(memFullErr);
      return false;
    }
    block.data() = static_cast<Ptr>(moved);
    block.capacity = capacity;
  }
  MarkUsable(block.data(), newSize, block.capacity);
  block.size = newSize;
  SetMemError(noErr);
  return true;
}

}  // namespace

Handle NewHandle(Size byteCount) noexcept { return MakeHandle(byteCount, false); }
Handle NewHandleClear(Size byteCount) noexcept { return MakeHandle(byteCount, true); }

void DisposeHandle(Handle h) noexcept {
  HandleBlock* block = BlockOf(h);
  if (block == nullptr) return;
  MasterPointer* master = block->master;
  FreeBlockData(master->data, block->capacity);
  LiveBlocks().erase(master);
  delete master;
}

Size GetHandleSize(Handle h) noexcept {
  const HandleBlock* block = BlockOf(h);
  return block != nullptr ? block->size : 0;
}

void SetHandleSize(Handle h, Size newSize) noexcept {
  if (HandleBlock* block = BlockOf(h)) Resize(*block, newSize);
}

void HLock(Handle h) noexcept {
  if (HandleBlock* block = BlockOf(h)) block->state |= kHandleIsLockedBit;
}

void HUnlock(Handle h) noexcept {
  if (HandleBlock* block = BlockOf(h)) block->state &= ~kHandleIsLockedBit;
}

SignedByte HGetState(Handle h) noexcept {
  const HandleBlock* block = BlockOf(h);
  return block != nullptr ? block->state : 0;
}

void HSetState(Handle h, SignedByte flags) noexcept {
  if (HandleBlock* block = BlockOf(h)) block->state = flags;
}

void BlockMove(const void* src, void* dst, Size byteCount) noexcept {
  if (byteCount > 0 && src != nullptr && dst != nullptr)
    std::memmove(dst, src, static_cast<std::size_t>(byteCount));
  SetMemError(noErr);
}

void BlockMoveData(const void* src, void* dst, Size byteCount) noexcept {
  BlockMove(src, dst, byteCount);
}

OSErr PtrToHand(const void* src, Handle* dstHandle, int32_t size) noexcept {
  if (dstHandle == nullptr || size < 0 || (src == nullptr && size > 0)) {
    SetMemError(paramErr);
    return paramErr;
  }
  Handle h = NewHandle(size);
  if (h == nullptr) return MemError();
  if (size > 0) std::memcpy(*h, src, static_cast<std::size_t>(size));
  *dstHandle = h;
  return noErr;
}

OSErr PtrAndHand(const void* src, Handle h, int32_t size) noexcept {
  HandleBlock* block = BlockOf(h);
  if (block == nullptr) return MemError();
  if (size < 0 || (src == nullptr && size > 0)) {
    SetMemError(paramErr);
    return paramErr;
  }
  const Size oldSize = block->size;
  if (int64_t{oldSize} + size > kMaxHandleSize) {
    SetMemError(memFullErr);
    return memFullErr;
  }
  // src may point into the block itself, which may move: remember where it was.
  const bool inside = src >= block->data() && src < block->data() + oldSize;
  const std::ptrdiff_t insideOffset = inside ? static_cast<const char*>(src) - block->data() : 0;
  if (!Resize(*block, oldSize + size)) return MemError();
  const void* from = inside ? block->data() + insideOffset : src;
  if (size > 0) std::memmove(block->data() + oldSize, from, static_cast<std::size_t>(size));
  return noErr;
}

bool IsLiveHandle(Handle h) noexcept {
  return h != nullptr && LiveBlocks().count(MasterOf(h)) != 0;
}

bool AssignHandle(Handle h, const void* data, std::size_t size) noexcept {
  HandleBlock* block = BlockOf(h);
  if (block == nullptr || size > static_cast<std::size_t>(kMaxHandleSize)) return false;
  if (!Resize(*block, static_cast<Size>(size))) return false;
  if (size > 0) std::memmove(block->data(), data, size);
  return true;
}

}  // namespace qtl
