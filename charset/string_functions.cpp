// Global functions over host strings, read in place through their text and length (nil reads as
// empty). Positions are 1-based except ByteOfString's 0-based offset; a byte outside the string
// reads as 0, and nothing outside a string is ever read.
#include "charset/string_functions.h"

#include <cstring>

#include "charset/host_views.h"
#include "charset/replace_all.h"
#include "charset/search_kernels.h"
#include "host/services.h"

namespace xolm::charset {
namespace strings {

// --- searches: 1-based adapters, a position from 1 or 0 ---

int32_t OutCharSet(StringRef container, int32_t start, int32_t finish, StringRef charSet) noexcept {
  return ToPosition(FindNotInSet(ViewOfString(container), ToOffset(start), ToOffset(finish),
                                 ViewOfString(charSet), kForward));
}

int32_t OutRevCharSet(StringRef container, int32_t start, int32_t finish,
                      StringRef charSet) noexcept {
  return ToPosition(FindNotInSet(ViewOfString(container), ToOffset(start), ToOffset(finish),
                                 ViewOfString(charSet), kReverse));
}

int32_t InCharSet(StringRef container, int32_t start, int32_t finish, StringRef charSet) noexcept {
  return ToPosition(FindInSet(ViewOfString(container), ToOffset(start), ToOffset(finish),
                              ViewOfString(charSet), kForward, nullptr));
}

int32_t InRevCharSet(StringRef container, int32_t start, int32_t finish,
                     StringRef charSet) noexcept {
  return ToPosition(FindInSet(ViewOfString(container), ToOffset(start), ToOffset(finish),
                              ViewOfString(charSet), kReverse, nullptr));
}

int32_t FastInStrB(int32_t start, int32_t finish, StringRef container, StringRef find) noexcept {
  return ToPosition(FindSegment(ViewOfString(container), ToOffset(start), ToOffset(finish),
                                ViewOfString(find), 0, -1, kForward));
}

int32_t FastInRevStrB(int32_t start, int32_t finish, StringRef container, StringRef find) noexcept {
  return ToPosition(FindSegment(ViewOfString(container), ToOffset(start), ToOffset(finish),
                                ViewOfString(find), 0, -1, kReverse));
}

int32_t InByte(int32_t start, int32_t finish, StringRef container, int32_t byte) noexcept {
  return ToPosition(
      FindByte(ViewOfString(container), ToOffset(start), ToOffset(finish), byte, kForward));
}

int32_t InRevByte(int32_t start, int32_t finish, StringRef container, int32_t byte) noexcept {
  return ToPosition(
      FindByte(ViewOfString(container), ToOffset(start), ToOffset(finish), byte, kReverse));
}

// A new string of max(length, 0) bytes, all charVal when it is a byte value; otherwise the bytes
// stay as the host made them.
StringRef EmptyString(int32_t length, int32_t charVal) noexcept {
  StringRef s = host::XOLMBuildString(nullptr, length > 0 ? length : 0);
  if (s && length >= 1 && charVal >= 0 && charVal <= 255 && LengthOf(s) >= 1)
    std::memset(MutableTextOf(s), charVal, LengthOf(s));
  return s;
}

// --- single bytes ---

namespace {

// The byte at a 0-based offset as 0..255; 0 outside the string.
int32_t ByteAt(StringRef container, int64_t offset) {
  const ByteView text = ViewOfString(container);
  return RangeInside(offset, 1, text.length) ? text.data[offset] : 0;
}

}  // namespace

int32_t ByteOfString(StringRef container, int32_t offset) noexcept {
  return ByteAt(container, offset);
}

int32_t MidAscB(StringRef container, int32_t offset) noexcept {
  return ByteAt(container, ToOffset(offset));
}

// --- conversions ---

int32_t StringToPointer(StringRef theString) noexcept {
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(TextOf(theString)));
}

ObjectRef UseStringAsMemoryBlock(StringRef theString) noexcept {
  return theString ? NewBlockViewOfString(theString) : nullptr;
}

// The first four bytes, least significant first; a shorter string gives the bytes it has.
int32_t StringToInteger(StringRef theString) noexcept {
  const ByteView text = ViewOfString(theString);
  uint32_t value = 0;
  for (int32_t i = 0; i < 4 && i < text.length; ++i) value |= uint32_t{text.data[i]} << (8 * i);
  return static_cast<int32_t>(value);
}

StringRef IntegerToString(int32_t theInt) noexcept {
  const auto v = static_cast<uint32_t>(theInt);
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  return host::XOLMBuildString(bytes, 4);
}

// A colour and an integer share one 32-bit representation.
int32_t ColorToInteger(uint32_t c) noexcept { return static_cast<int32_t>(c); }
uint32_t IntegerToColor(int32_t c) noexcept { return static_cast<uint32_t>(c); }

// Identity of the string objects, not equality of their text.
bool StringObjectsEqual(StringRef s1, StringRef s2) noexcept { return s1 == s2; }

bool RavelkitIsDebug() noexcept { return false; }

// True when the Length bytes of Container from StartPos are exactly the (non-empty) pattern.
bool MidEqualsB(StringRef container, int32_t startPos, int32_t length, StringRef pattern) noexcept {
  const ByteView text = ViewOfString(container);
  const ByteView wanted = ViewOfString(pattern);
  const int64_t first = ToOffset(startPos);
  return RangesEqual(text, first, first + length - 1, wanted, 0, int64_t{wanted.length} - 1);
}

}  // namespace strings

ObjectRef NewBlockViewOfString(StringRef s) {
  const ObjectRef view = host::PtrToMemoryBlock(TextOf(s));
  if (view) SetBlockSize(view, LengthOf(s));
  return view;
}

}  // namespace xolm::charset
