// Relocatable memory blocks ("handles"). A Handle points at a master pointer that holds the
// block's current address; the block may move when it grows while unlocked, never while locked.
// Every routine sets MemError. Handles that this library did not make are refused (nilHandleErr
// for null, memWZErr for anything else), so a stray value never reaches the allocator; nor does
// a disposed one, since no later handle ever has its address (reference_storage.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "qtlayer/dispatch.h"

namespace qtl {

Handle QTL_CALL NewHandle(Size byteCount) noexcept;
Handle QTL_CALL NewHandleClear(Size byteCount) noexcept;
void QTL_CALL DisposeHandle(Handle h) noexcept;
Size QTL_CALL GetHandleSize(Handle h) noexcept;
void QTL_CALL SetHandleSize(Handle h, Size newSize) noexcept;
void QTL_CALL HLock(Handle h) noexcept;
void QTL_CALL HUnlock(Handle h) noexcept;
SignedByte QTL_CALL HGetState(Handle h) noexcept;
void QTL_CALL HSetState(Handle h, SignedByte flags) noexcept;
void QTL_CALL BlockMove(const void* src, void* dst, Size byteCount) noexcept;
void QTL_CALL BlockMoveData(const void* src, void* dst, Size byteCount) noexcept;
OSErr QTL_CALL PtrToHand(const void* src, Handle* dstHandle, int32_t size) noexcept;
OSErr QTL_CALL PtrAndHand(const void* src, Handle h, int32_t size) noexcept;

// For the library's own use: whether h is a live handle made here, and replacing a handle's
// contents with a copy of `size` bytes (false and h unchanged when it cannot be sized).
bool IsLiveHandle(Handle h) noexcept;
bool AssignHandle(Handle h, const void* data, std::size_t size) noexcept;

// The largest block a handle may hold.
inline constexpr Size kMaxHandleSize = 0x40000000;

}  // namespace qtl
