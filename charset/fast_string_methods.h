// The routines that FastString's class record names: constructors, destructor, property accessors
// and methods. The host calls each with the object first; none lets an exception out.
#pragma once

#include <cstdint>

#include "host/values.h"

namespace xolm::charset {

// Buffer: construction, properties, Compact, EnsureMinSize.
void FastStringConstructor(ObjectRef self) noexcept;  // also the method "FastString()"
void FastStringFromString(ObjectRef self, StringRef s) noexcept;
void FastStringDestructor(ObjectRef self) noexcept;
int32_t FastStringGetLength(ObjectRef self) noexcept;
// Setters take an extra int32_t between the object and the new value, which the getters lack. A
// new setter needs the same shape to sit in the property table beside the others.
void FastStringSetLength(ObjectRef self, int32_t param, int32_t value) noexcept;
int32_t FastStringGetSize(ObjectRef self) noexcept;
void FastStringSetSize(ObjectRef self, int32_t param, int32_t value) noexcept;
int32_t FastStringGetIncrement(ObjectRef self) noexcept;
void FastStringSetIncrement(ObjectRef self, int32_t param, int32_t value) noexcept;
int32_t FastStringGetFreeSize(ObjectRef self) noexcept;
void FastStringSetFreeSize(ObjectRef self, int32_t param, int32_t value) noexcept;
ObjectRef FastStringGetResult(ObjectRef self) noexcept;
void FastStringSetResult(ObjectRef self, int32_t param, ObjectRef block) noexcept;
ObjectRef FastStringGetSource(ObjectRef self) noexcept;
void FastStringSetSource(ObjectRef self, int32_t param, ObjectRef block) noexcept;
void FastStringCompact(ObjectRef self) noexcept;
void FastStringEnsureMinSize(ObjectRef self, int32_t minSize) noexcept;

// Editing.
void FastStringAppendString(ObjectRef self, StringRef s) noexcept;
// A section that is not wholly inside s appends nothing. With 10 bytes in s, startPos 8 and length
// 3 works, but length 4 is refused because 7 + 4 exceeds 10.
void FastStringAppendSectString(ObjectRef self, StringRef s, int32_t startPos, int32_t length) noexcept;
void FastStringAppendFastString(ObjectRef self, ObjectRef other) noexcept;
// Follows the same all-or-nothing rule, measured against the other object's Length; a nil other is
// ignored.
void FastStringAppendSectFastString(ObjectRef self, ObjectRef other, int32_t startPos,
                                    int32_t length) noexcept;
// Keeps only the low 8 bits of value, so 300 appends the byte 44.
void FastStringAppendByte(ObjectRef self, int32_t value) noexcept;
// Appends four bytes, lowest first: 1 becomes 1, 0, 0, 0.
void FastStringAppendInteger(ObjectRef self, int32_t value) noexcept;  // also AppendColor
// Copies the float's four bytes as they lie in memory, without conversion.
void FastStringAppendSingle(ObjectRef self, float value) noexcept;
void FastStringAppendDouble(ObjectRef self, double value) noexcept;
void FastStringAppendMemoryBlock(ObjectRef self, ObjectRef block) noexcept;
// Here startPos counts from 0, unlike in the string and FastString sections. In an 8-byte block,
// startPos 0 with length 8 is accepted and startPos 1 with length 8 is refused.
void FastStringAppendSectMemoryBlock(ObjectRef self, ObjectRef block, int32_t startPos,
                                     int32_t length) noexcept;
void FastStringAppendSectSource(ObjectRef self, int32_t startPos, int32_t length) noexcept;
// Makes the Source a block over the string's own bytes and keeps s alongside it, since the block
// is built on the address of s's text.
void FastStringUseStringAsSource(ObjectRef self, StringRef s) noexcept;
// Clips at the end instead of refusing. With Length 10, startPos 8 and length 100 leaves 7 bytes,
// while startPos 3 and length 2 moves the last 6 bytes down and leaves 8.
void FastStringDelete(ObjectRef self, int32_t startPos, int32_t length) noexcept;
// destPos must name an existing byte, so Length + 1 does nothing, and neither does an insert into
// empty content; appending covers those cases.
void FastStringInsertString(ObjectRef self, StringRef s, int32_t destPos) noexcept;
// The section of s is clipped at its end: with 5 bytes in s, srStart 4 and srLen 9 inserts 2
// bytes.
void FastStringInsertSectString(ObjectRef self, StringRef s, int32_t destPos, int32_t srStart,
                                int32_t srLen) noexcept;
// Leaves Length as it was, even when s reaches beyond the end of the content.
void FastStringReplaceString(ObjectRef self, StringRef s, int32_t destPos) noexcept;
void FastStringReplaceSectString(ObjectRef self, StringRef s, int32_t destPos, int32_t srStart,
                                 int32_t srLen) noexcept;

// Reading and searching.
StringRef FastStringGetString(ObjectRef self) noexcept;
StringRef FastStringGetSectString(ObjectRef self, int32_t startPos, int32_t length) noexcept;
ObjectRef FastStringGetFastString(ObjectRef self, int32_t startPos, int32_t length) noexcept;
int32_t FastStringGetByte(ObjectRef self, int32_t offset) noexcept;
int32_t FastStringGetInteger(ObjectRef self, int32_t offset) noexcept;
uint32_t FastStringGetColor(ObjectRef self, int32_t offset) noexcept;
float FastStringGetSingle(ObjectRef self, int32_t offset) noexcept;
double FastStringGetDouble(ObjectRef self, int32_t offset) noexcept;
ObjectRef FastStringCopyOfResult(ObjectRef self) noexcept;
int32_t FastStringOutCharSet(ObjectRef self, int32_t start, int32_t finish, StringRef set) noexcept;
int32_t FastStringOutRevCharSet(ObjectRef self, int32_t start, int32_t finish, StringRef set) noexcept;
int32_t FastStringInCharSet(ObjectRef self, int32_t start, int32_t finish, StringRef set) noexcept;
int32_t FastStringInRevCharSet(ObjectRef self, int32_t start, int32_t finish, StringRef set) noexcept;
int32_t FastStringInStrB(ObjectRef self, int32_t start, int32_t finish, StringRef search) noexcept;
int32_t FastStringInRevStrB(ObjectRef self, int32_t start, int32_t finish, StringRef search) noexcept;
int32_t FastStringInByte(ObjectRef self, int32_t start, int32_t finish, int32_t value) noexcept;
int32_t FastStringInRevByte(ObjectRef self, int32_t start, int32_t finish, int32_t value) noexcept;

}  // namespace xolm::charset
