// charset's whole surface, registered in this order: the 21 global string functions, the
// MemoryBlock extension (2 properties, 21 methods), then the FastString class (6 properties, 39
// methods). "FastString()" is the class's constructor as well as a method, and AppendInteger and
// AppendColor share one routine. Records the host writes into (the offset word) are writable.
#include "charset/fast_string.h"
#include "charset/fast_string_methods.h"
#include "charset/memory_block_ext.h"
#include "charset/replace_all.h"
#include "charset/string_functions.h"
#include "host/plugin_main.h"
#include "host/services.h"

namespace xolm::charset {
namespace {

// Tells the host which native routines exist and how scripts may call them. Constant tables pair a
// routine's address with the signature text it is offered under; two class records then gather the
// property and method tables with their lengths. RegisterDeliverable, at the end, hands everything
// to the host by address, so tables and records have static storage and outlive that call. The
// compiler does not compare a signature with the routine beside it: argument order, types and
// result have to be kept in step by hand, in the routine and in the text.
const MethodRecord kGlobalMethods[] = {
    {Fn(&strings::OutCharSet), nullptr,
     "OutCharSet(Container as String, Start as Integer, Finish as Integer, CharSet as String) as "
     "Integer"},
    {Fn(&strings::OutRevCharSet), nullptr,
     "OutRevCharSet(Container as String, Start as Integer, Finish as Integer, CharSet as String) "
     "as Integer"},
    {Fn(&strings::InCharSet), nullptr,
     "InCharSet(Container as String, Start as Integer, Finish as Integer, CharSet as String) as "
     "Integer"},
    {Fn(&strings::InRevCharSet), nullptr,
     "InRevCharSet(Container as String, Start as Integer, Finish as Integer, CharSet as String) "
     "as Integer"},
    {Fn(&strings::FastInStrB), nullptr,
     "FastInStrB(Start as Integer, Finish as integer, Container as String, Find as string) as "
     "Integer"},
    {Fn(&strings::FastInRevStrB), nullptr,
     "FastInRevStrB(Start as Integer, Finish as integer, Container as String, Find as string) as "
     "Integer"},
    {Fn(&strings::InByte), nullptr,
     "InByte(Start as Integer, Finish as integer, Container as String, Byte as Integer) as Integer"},
    {Fn(&strings::InRevByte), nullptr,
     "InRevByte(Start as Integer, Finish as integer, Container as String, Byte as Integer) as "
     "Integer"},
    {Fn(&strings::EmptyString), nullptr, "EmptyString(Length as Integer, CharVal as integer) as String"},
    {Fn(&strings::MidAscB), nullptr, "MidAscB(Container as String, Offset as Integer) as Integer"},
    {Fn(&strings::ByteOfString), nullptr, "ByteOfString(Container as String, Offset as Integer) as Integer"},
    {Fn(&strings::StringToPointer), nullptr, "StringToPointer(TheString as String) as Integer"},
    {Fn(&strings::UseStringAsMemoryBlock), nullptr,
     "UseStringAsMemoryBlock(TheString as String) as MemoryBlock"},
    {Fn(&strings::StringToInteger), nullptr, "StringToInteger(TheString as String) as Integer"},
    {Fn(&strings::IntegerToString), nullptr, "IntegerToString(TheInt as Integer) as String"},
    {Fn(&strings::ColorToInteger), nullptr, "ColorToInteger(c as Color) as Integer"},
    {Fn(&strings::IntegerToColor), nullptr, "IntegerToColor(c as Integer) as Color"},
    {Fn(&strings::StringObjectsEqual), nullptr, "StringObjectsEqual(s1 as string, s2 as string) as boolean"},
    {Fn(&FastReplaceAllB), nullptr,
     "FastReplaceAllB(Container as string, sFrom as string, sTo as string) as string"},
    {Fn(&strings::MidEqualsB), nullptr,
     "MidEqualsB(Container as string, StartPos as integer, Length as integer, pattern as string) "
     "as boolean"},
    {Fn(&strings::RavelkitIsDebug), nullptr, "RavelkitIsDebug() as boolean"},
};
// Counts entries only: dropping MidEqualsB would leave 20 and stop the build, while a wrong
// signature or a swapped routine still compiles. Argument order is the easy slip here, since the
// charset searches take Container first, but FastInStrB and InByte take Start and Finish before
// it. Adding a function means raising this number too.
static_assert(CountOf(kGlobalMethods) == 21);

// Both entries have a null setter, so a script can read these values but not assign them. Despite
// its verb, GetSize is offered as a property and not as a method. The number of entries reaches
// the host through CountOf in kBlockExtension, so a new property needs no other count changed
// here.
const PropertyRecord kBlockProperties[] = {
    {.name = "GetSize", .type = "Integer", .getter = Fn(&block::GetSize), .setter = nullptr},
    {.name = "DebugDataView", .type = "String", .getter = Fn(&block::DebugDataView), .setter = nullptr},
};

// Every routine takes the block itself as a first argument, self, which the signature omits:
// InByte shows three parameters, block::InByte has four. Where a second routine is given, it
// handles assignment and takes the getter's arguments followed by the new value, as in
// SetColorValue(self, offset, value). StringValue is listed twice and told apart by its
// parameters; both forms are read-only, and writing goes through SetStringValue, whose string
// comes before the offset. A byref Integer such as CharSetPos arrives as an int32_t pointer.
const MethodRecord kBlockMethods[] = {
    {Fn(&block::OutCharSet), nullptr,
     "OutCharSet(Start as Integer, Finish as Integer, CharSet as MemoryBlock) as Integer"},
    {Fn(&block::OutRevCharSet), nullptr,
     "OutRevCharSet(Start as Integer, Finish as Integer, CharSet as MemoryBlock) as Integer"},
    {Fn(&block::InCharSet), nullptr,
     "InCharSet(Start as Integer, Finish as Integer, CharSet as MemoryBlock, byref CharSetPos as "
     "Integer) as Integer"},
    {Fn(&block::InRevCharSet), nullptr,
     "InRevCharSet(Start as Integer, Finish as Integer, CharSet as MemoryBlock, byref CharSetPos "
     "as Integer) as Integer"},
    {Fn(&block::InBlock), nullptr,
     "InBlock(Start as Integer, Finish as Integer, Search as MemoryBlock) as Integer"},
    {Fn(&block::InRevBlock), nullptr,
     "InRevBlock(Start as Integer, Finish as Integer, Search as MemoryBlock) as Integer"},
    {Fn(&block::InByte), nullptr, "InByte(Start as Integer, Finish as Integer, Byte as Integer) as Integer"},
    {Fn(&block::InRevByte), nullptr,
     "InRevByte(Start as Integer, Finish as Integer, Byte as Integer) as Integer"},
    {Fn(&block::InSegBlock), nullptr,
     "InSegBlock(Start as Integer, Finish as Integer, Search as MemoryBlock, SrStart as integer, "
     "SrFinish as Integer, Forward as Boolean) as Integer"},
    {Fn(&block::InRange), nullptr,
     "InRange(Start as Integer, Finish as Integer, RangeStart as integer, RangeEnd as integer) as "
     "Integer"},
    {Fn(&block::ColorValue), Fn(&block::SetColorValue), "ColorValue(Offset as integer) as Color"},
    {Fn(&block::DoubValue), Fn(&block::SetDoubValue), "DoubValue(Offset as integer) as Double"},
    {Fn(&block::BooleanValue), Fn(&block::SetBooleanValue), "BooleanValue(Offset as integer) as boolean"},
    {Fn(&block::FourCharCode), Fn(&block::SetFourCharCode), "FourCharCode(Offset as integer) as string"},
    {Fn(&block::StringValueSection), nullptr,
     "StringValue(offset as Integer, length as Integer) as String"},
    {Fn(&block::StringValueAll), nullptr, "StringValue() as String"},
    {Fn(&block::SetStringValue), nullptr, "SetStringValue(s as String, offset as Integer)"},
    {Fn(&block::SetToString), nullptr, "SetToString(s as String)"},
    {Fn(&block::CopyInternal), nullptr,
     "CopyInternal(srcOfs as Integer, numBytes as Integer, destOfs as Integer)"},
    {Fn(&block::CopyToMemBlock), nullptr,
     "CopyToMemBlock(srcOfs as Integer, numBytes as Integer, destBlk as MemoryBlock, destOfs as "
     "Integer)"},
    {Fn(&block::Address), nullptr, "Address() as Integer"},
};

// Getter and setter share one entry, so ColorValue with SetColorValue counts once, while the two
// StringValue forms count as two. The properties above are not part of this number.
static_assert(CountOf(kBlockMethods) == 21);

// Written by the host at registration (the offset word), so it lives in writable storage.
ClassRecord kBlockExtension = {
    .name = "MemoryBlock",
    .properties = kBlockProperties,
    .propertyCount = CountOf(kBlockProperties),
    .methods = kBlockMethods,
    .methodCount = CountOf(kBlockMethods),
};

// These entries are filled by position, unlike kBlockProperties, which names its fields. Name and
// type are the second and third values, getter and setter the fifth and sixth; a field added to or
// moved within PropertyRecord would shift them. Each property here has a setter, so scripts can
// assign Length, Size and FreeSize as well as read them.
const PropertyRecord kFastStringProperties[] = {
    {nullptr, "Length", "Integer", 0, Fn(&FastStringGetLength), Fn(&FastStringSetLength)},
    {nullptr, "Size", "Integer", 0, Fn(&FastStringGetSize), Fn(&FastStringSetSize)},
    {nullptr, "Increment", "Integer", 0, Fn(&FastStringGetIncrement), Fn(&FastStringSetIncrement)},
    {nullptr, "FreeSize", "Integer", 0, Fn(&FastStringGetFreeSize), Fn(&FastStringSetFreeSize)},
    {nullptr, "Result", "MemoryBlock", 0, Fn(&FastStringGetResult), Fn(&FastStringSetResult)},
    {nullptr, "Source", "MemoryBlock", 0, Fn(&FastStringGetSource), Fn(&FastStringSetSource)},
};

// The FastString name appears twice, and its parameter list selects between filling from a string
// and starting without one. One routine can serve both AppendInteger and AppendColor because a
// Color crosses this boundary as a 32-bit value, as the uint32_t in block::SetColorValue shows.
// The searches share names with the MemoryBlock ones but differ in type: CharSet is a string here,
// not a MemoryBlock, and InCharSet has no CharSetPos.
const MethodRecord kFastStringMethods[] = {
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
// The number is of entries, not routines: the 39 methods use 38 different routines, because
// FastStringAppendInteger is listed twice. Removing Compact, for example, would give 38 entries
// and fail the build.
static_assert(CountOf(kFastStringProperties) == 6 && CountOf(kFastStringMethods) == 39);

}  // namespace

// Stands outside the unnamed namespace, so unlike kBlockExtension it has external linkage and can
// be named from other source files. It also gives what an extension of an existing class leaves
// out: the size of the per-object data and the routines that set it up and tear it down. Taking
// dataSize from sizeof keeps it right when FastStringData gains a field. Constructor and
// destructor must stay a matching pair over that same struct.
ClassRecord kFastStringClass{
    .name = "FastString",
    .dataSize = sizeof(FastStringData),
    .constructor = Fn(&FastStringConstructor),
    .destructor = Fn(&FastStringDestructor),
    .properties = kFastStringProperties,
    .propertyCount = CountOf(kFastStringProperties),
    .methods = kFastStringMethods,
    .methodCount = CountOf(kFastStringMethods),
};

}  // namespace xolm::charset

// Defined by its qualified name, so it belongs to xolm and not to charset, and an included header
// has to declare it first. The using directive makes the tables in charset's unnamed namespace
// reachable from here. It returns nothing, so the caller gets no word of how registration went. In
// total it makes 23 host calls: 21 for single functions and one for each class record.
void xolm::RegisterDeliverable() {
  using namespace xolm::charset;
  // The loop variable has to be a reference: &record is then the address of the table entry
  // itself. Taken by value, it would give the host the address of a copy that lives for one pass
  // of the loop.
  for (const MethodRecord& record : kGlobalMethods) host::PluginRegisterMethod(&record);
  // Uses the extension call because MemoryBlock is already the host's own class; the record's name
  // says which class receives the members.
  host::PluginRegisterClassExtension(&kBlockExtension);
  // Defines a new class, whose own methods already mention it: GetFastString returns a FastString
  // and AppendFastString takes one. No signature in the global or MemoryBlock tables refers to it.
  host::PluginRegisterClass(&kFastStringClass);
}
