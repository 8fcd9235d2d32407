// The global string functions of charset: byte searches with explicit bounds over host strings,
// a fast replace-all, a section comparison, strings of one repeated byte, single-byte access and
// conversions between strings, integers, colours, addresses and MemoryBlock views.
#pragma once

#include <cstdint>

#include "host/values.h"

namespace xolm::charset {

// The registered global functions (FastReplaceAllB is in replace_all.h).
namespace strings {

int32_t OutCharSet(StringRef container, int32_t start, int32_t finish, StringRef charSet) noexcept;
int32_t OutRevCharSet(StringRef container, int32_t start, int32_t finish,
                      StringRef charSet) noexcept;
int32_t InCharSet(StringRef container, int32_t start, int32_t finish, StringRef charSet) noexcept;
int32_t InRevCharSet(StringRef container, int32_t start, int32_t finish,
                     StringRef charSet) noexcept;
int32_t FastInStrB(int32_t start, int32_t finish, StringRef container, StringRef find) noexcept;
int32_t FastInRevStrB(int32_t start, int32_t finish, StringRef container, StringRef find) noexcept;
int32_t InByte(int32_t start, int32_t finish, StringRef container, int32_t byte) noexcept;
int32_t InRevByte(int32_t start, int32_t finish, StringRef container, int32_t byte) noexcept;
StringRef EmptyString(int32_t length, int32_t charVal) noexcept;
int32_t MidAscB(StringRef container, int32_t offset) noexcept;
int32_t ByteOfString(StringRef container, int32_t offset) noexcept;
int32_t StringToPointer(StringRef theString) noexcept;
ObjectRef UseStringAsMemoryBlock(StringRef theString) noexcept;
int32_t StringToInteger(StringRef theString) noexcept;
StringRef IntegerToString(int32_t theInt) noexcept;
int32_t ColorToInteger(uint32_t c) noexcept;
uint32_t IntegerToColor(int32_t c) noexcept;
bool StringObjectsEqual(StringRef s1, StringRef s2) noexcept;
bool MidEqualsB(StringRef container, int32_t startPos, int32_t length, StringRef pattern) noexcept;
bool RavelkitIsDebug() noexcept;

}  // namespace strings

// A new MemoryBlock (owned by the caller) viewing the bytes of `s` in place, sized to its
// length; nil when the host gives no block. The block holds no reference to `s`: the caller
// keeps the string alive while it uses the view.
ObjectRef NewBlockViewOfString(StringRef s);

}  // namespace xolm::charset
