// FastString's class record: 32 bytes of instance data, 6 properties and 39 methods in the order
// the host lists them. "FastString()" is the class's constructor as well as a method, and
// AppendInteger and AppendColor share one routine.
#include "charset/fast_string.h"
#include "charset/fast_string_methods.h"

namespace xolm::charset {
namespace {

// Each row pairs the type name the host reads with accessors of the matching C++ type: "Integer"
// goes with int32_t and "MemoryBlock" with ObjectRef. The type name is plain text, so the compiler
// cannot compare it with the accessor's signature; change both together. All six rows carry a
// setter.
const PropertyRecord kProperties[] = {
    {nullptr, "Length", "Integer", 0, Fn(&FastStringGetLength), Fn(&FastStringSetLength)},
    {nullptr, "Size", "Integer", 0, Fn(&FastStringGetSize), Fn(&FastStringSetSize)},
    {nullptr, "Increment", "Integer", 0, Fn(&FastStringGetIncrement), Fn(&FastStringSetIncrement)},
    {nullptr, "FreeSize", "Integer", 0, Fn(&FastStringGetFreeSize), Fn(&FastStringSetFreeSize)},
    {nullptr, "Result", "MemoryBlock", 0, Fn(&FastStringGetResult), Fn(&FastStringSetResult)},
    {nullptr, "Source", "MemoryBlock", 0, Fn(&FastStringGetSource), Fn(&FastStringSetSource)},
};

// The text after each routine is the signature the host reads, and it must agree with the C++
// parameters that follow self, in the same order: string is StringRef, integer is int32_t, single
// is float, double is double, and FastString or MemoryBlock is ObjectRef. A mismatch still
// compiles, because the text is only a string. AppendColor can share AppendInteger's routine
// because that routine just stores the 32 bits it is given, while GetInteger and GetColor stay
// separate because one returns a signed value and the other an unsigned one.
const MethodRecord kMethods[] = {
    {Fn(&FastStringFromString), nullptr, "FastString(s as string)"},
    {Fn(&FastStringConstructor), nullptr, "FastString()"},
    {Fn(&FastStringGetString), nullptr, "GetString() as String"},
    {Fn(&FastStringGetSectString), nullptr, "GetSectString(StartPos as integer, Length as Integer) as String"},
    {Fn(&FastStringGetFastString), nullptr, "GetFastString(StartPos as integer, Length as Integer) as FastString"},
    {Fn(&FastStringGetByte), nullptr, "GetByte(Offset as integer) as integer"},
    {Fn(&FastStringGetInteger), nullptr, "GetInteger(Offset as integer) as integer"},
    {Fn(&FastStringGetColor), nullptr, "GetColor(Offset as integer) as color"},
    {Fn(&FastStringGetSingle), nullptr, "GetSingle(Offset as integer) as single"},
    {Fn(&FastStringGetDouble), nullptr, "GetDouble(Offset as integer) as double"},
    {Fn(&FastStringAppendString), nullptr, "AppendString(s as String)"},
    {Fn(&FastStringAppendSectString), nullptr, "AppendSectString(s as String, StartPos as integer, Length as integer)"},
    {Fn(&FastStringAppendFastString), nullptr, "AppendFastString(fs as FastString)"},
    {Fn(&FastStringAppendSectFastString), nullptr, "AppendSectFastString(fs as FastString, StartPos as integer, Length as integer)"},
    {Fn(&FastStringAppendByte), nullptr, "AppendByte(byte as Integer)"},
    {Fn(&FastStringAppendInteger), nullptr, "AppendInteger(i as Integer)"},
    {Fn(&FastStringAppendInteger), nullptr, "AppendColor(c as color)"},
    {Fn(&FastStringAppendSingle), nullptr, "AppendSingle(s as single)"},
    {Fn(&FastStringAppendDouble), nullptr, "AppendDouble(d as double)"},
    {Fn(&FastStringAppendMemoryBlock), nullptr, "AppendMemoryBlock(mb as MemoryBlock)"},
    {Fn(&FastStringAppendSectMemoryBlock), nullptr, "AppendSectMemoryBlock(mb as MemoryBlock, StartPos as integer, Length as integer)"},
    {Fn(&FastStringAppendSectSource), nullptr, "AppendSectSource(StartPos as integer, Length as integer)"},
    {Fn(&FastStringUseStringAsSource), nullptr, "UseStringAsSource(s as String)"},
    {Fn(&FastStringCopyOfResult), nullptr, "CopyOfResult() as MemoryBlock"},
    {Fn(&FastStringCompact), nullptr, "Compact()"},
    {Fn(&FastStringEnsureMinSize), nullptr, "EnsureMinSize(MinSize as Integer)"},
    {Fn(&FastStringDelete), nullptr, "Delete(StartPos as integer, Length as integer)"},
    {Fn(&FastStringInsertString), nullptr, "InsertString(s as string, DestPos as integer)"},
    {Fn(&FastStringInsertSectString), nullptr, "InsertSectString(s as string, DestPos as integer, srStart as integer, srLen as integer)"},
    {Fn(&FastStringReplaceString), nullptr, "ReplaceString(s as string, DestPos as integer)"},
    {Fn(&FastStringReplaceSectString), nullptr, "ReplaceSectString(s as string, DestPos as integer, srStart as integer, SrLen as integer)"},
    {Fn(&FastStringOutCharSet), nullptr, "OutCharSet(Start as Integer, Finish as Integer, CharSet as string) as Integer"},
    {Fn(&FastStringOutRevCharSet), nullptr, "OutRevCharSet(Start as Integer, Finish as Integer, CharSet as string) as Integer"},
    {Fn(&FastStringInCharSet), nullptr, "InCharSet(Start as Integer, Finish as Integer, CharSet as String) as Integer"},
    {Fn(&FastStringInRevCharSet), nullptr, "InRevCharSet(Start as Integer, Finish as Integer, CharSet as String) as Integer"},
    {Fn(&FastStringInStrB), nullptr, "InStrB(Start as Integer, Finish as Integer, Search as String) as Integer"},
    {Fn(&FastStringInRevStrB), nullptr, "InRevStrB(Start as Integer, Finish as Integer, Search as String) as Integer"},
    {Fn(&FastStringInByte), nullptr, "InByte(Start as Integer, Finish as Integer, Byte as Integer) as Integer"},
    {Fn(&FastStringInRevByte), nullptr, "InRevByte(Start as Integer, Finish as Integer, Byte as Integer) as Integer"},
};
// Stops the build when a row is added or dropped without changing the counts here. It checks
// numbers only: swapped rows, a wrong routine or a mistyped signature text still pass. The 39 rows
// name 38 different routines, since one of them serves two names.
static_assert(CountOf(kProperties) == 6 && CountOf(kMethods) == 39);

}  // namespace

// Unlike the two tables, this record has external linkage, so other sources can refer to it. It
// holds the address of each table, which stays valid because both tables have static storage. The
// data size comes from sizeof and the counts from CountOf, so they follow any change to the struct
// or the rows. The constructor named here is the one without arguments; the one taking a string
// appears only as a method row. Designated initializers must stay in the order in which
// ClassRecord declares its fields.
ClassRecord kFastStringClass{
    .name = "FastString",
    .dataSize = sizeof(FastStringData),
    .constructor = Fn(&FastStringConstructor),
    .destructor = Fn(&FastStringDestructor),
    .properties = kProperties,
    .propertyCount = CountOf(kProperties),
    .methods = kMethods,
    .methodCount = CountOf(kMethods),
};

}  // namespace xolm::charset
