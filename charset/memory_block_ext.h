// Members that charset adds to the host's MemoryBlock class: byte searches over the whole block,
// typed reads and writes at an offset, strings in and out, copies, and the block's address.
// Offsets are 0-based; a read whose range leaves the block gives 0, False or nil, and a write or
// copy with any byte outside it does nothing. Registered from charset's registration table.
#pragma once

#include <cstdint>

#include "host/values.h"

namespace xolm::charset::block {

int32_t GetSize(ObjectRef self) noexcept;
StringRef DebugDataView(ObjectRef self) noexcept;
int32_t OutCharSet(ObjectRef self, int32_t start, int32_t finish, ObjectRef charSet) noexcept;
int32_t OutRevCharSet(ObjectRef self, int32_t start, int32_t finish, ObjectRef charSet) noexcept;
int32_t InCharSet(ObjectRef self, int32_t start, int32_t finish, ObjectRef charSet,
                  int32_t* charSetPos) noexcept;
int32_t InRevCharSet(ObjectRef self, int32_t start, int32_t finish, ObjectRef charSet,
                     int32_t* charSetPos) noexcept;
int32_t InBlock(ObjectRef self, int32_t start, int32_t finish, ObjectRef search) noexcept;
int32_t InRevBlock(ObjectRef self, int32_t start, int32_t finish, ObjectRef search) noexcept;
int32_t InByte(ObjectRef self, int32_t start, int32_t finish, int32_t byte) noexcept;
int32_t InRevByte(ObjectRef self, int32_t start, int32_t finish, int32_t byte) noexcept;
int32_t InSegBlock(ObjectRef self, int32_t start, int32_t finish, ObjectRef search,
                   int32_t srStart, int32_t srFinish, int32_t forward) noexcept;
int32_t InRange(ObjectRef self, int32_t start, int32_t finish, int32_t rangeStart,
                int32_t rangeEnd) noexcept;
uint32_t ColorValue(ObjectRef self, int32_t offset) noexcept;
void SetColorValue(ObjectRef self, int32_t offset, uint32_t value) noexcept;
double DoubValue(ObjectRef self, int32_t offset) noexcept;
void SetDoubValue(ObjectRef self, int32_t offset, double value) noexcept;
bool BooleanValue(ObjectRef self, int32_t offset) noexcept;
void SetBooleanValue(ObjectRef self, int32_t offset, int32_t value) noexcept;
StringRef FourCharCode(ObjectRef self, int32_t offset) noexcept;
void SetFourCharCode(ObjectRef self, int32_t offset, StringRef code) noexcept;
StringRef StringValueSection(ObjectRef self, int32_t offset, int32_t length) noexcept;
StringRef StringValueAll(ObjectRef self) noexcept;
void SetStringValue(ObjectRef self, StringRef s, int32_t offset) noexcept;
void SetToString(ObjectRef self, StringRef s) noexcept;
void CopyInternal(ObjectRef self, int32_t srcOfs, int32_t numBytes, int32_t destOfs) noexcept;
void CopyToMemBlock(ObjectRef self, int32_t srcOfs, int32_t numBytes, ObjectRef destBlk,
                    int32_t destOfs) noexcept;
int32_t Address(ObjectRef self) noexcept;

}  // namespace xolm::charset::block
