// A plug-in for the reference host's own tests: one of each argument and result form, field and
// accessor properties, an assignable method, a base and a derived class whose constructors and
// destructors leave a trace, host services reached lazily, and two deliberate reference faults.
#include <string>

#include "host/plugin_main.h"
#include "host/references.h"

namespace {

using xolm::ObjectRef;
using xolm::StringRef;

// Constructor and destructor calls in order, e.g. "+base+derived-derived-base".
std::string g_trace;

// The inspect test pins this layout: 4 bytes of count, 4 of label and 16 of slots make 24, with
// slots starting at offset 8. The Count and FirstSlot properties reach their fields by offset
// alone, so a moved field needs no new accessor but does change what that test must expect.
struct BaseData {
  int32_t count;
  StringRef label;
  int32_t slots[4];
};
// Holds only the derived class's own field; the BaseData of the same instance lies in a separate
// area before it.
struct DerivedData {
  double weight;
};

// RegisterDeliverable fills both records and passes their addresses to the host, and the
// registration test expects to find the data offset in them afterwards. They therefore have static
// storage and are not const.
xolm::ClassRecord baseClass;
xolm::ClassRecord derivedClass;

// Names baseClass even when self is a ProbeDerived, because the record selects the area of the
// class that owns the fields, not the class of the object.
BaseData& Base(ObjectRef self) { return xolm::DataOf<BaseData>(self, baseClass); }

void BaseConstructor(ObjectRef self) noexcept {
  g_trace += "+base";
  // From this start value, Bump(5) on a new object returns 105.
  Base(self).count = 100;
}
void BaseDestructor(ObjectRef self) noexcept {
  g_trace += "-base";
  // SetLabel stores a reference through Keep; it has to be given up here, or the string would
  // outlive its object.
  xolm::Drop(Base(self).label);
}
void DerivedConstructor(ObjectRef self) noexcept {
  g_trace += "+derived";
  xolm::DataOf<DerivedData>(self, derivedClass).weight = 0.5;
}
// Uses the object through a lock and a release, as a destructor that calls a helper may.
void DerivedDestructor(ObjectRef self) noexcept {
  g_trace += "-derived";
  // The pair leaves the count as it was on entry, in the middle of destruction. If that release
  // started destruction again, the trace would show a second "-derived".
  xolm::host::XOLMLockObject(self);
  xolm::host::XOLMUnlockObject(self);
}

// The field goes on holding the string, so it is returned through ReturnKept; Build, by contrast,
// hands out a string it has just made.
StringRef GetLabel(ObjectRef self, int32_t) noexcept { return xolm::ReturnKept(Base(self).label); }
void SetLabel(ObjectRef self, int32_t, StringRef value) noexcept { xolm::Keep(Base(self).label, value); }
int32_t Bump(ObjectRef self, int32_t by) noexcept { return Base(self).count += by; }
// Indexes 0 to 3 are valid. Others, such as -1 or 4, read as 0 here and are ignored by SetSlot, so
// neither method leaves the array.
int32_t GetSlot(ObjectRef self, int32_t index) noexcept {
  return index >= 0 && index < 4 ? Base(self).slots[index] : 0;
}
void SetSlot(ObjectRef self, int32_t index, int32_t value) noexcept {
  if (index >= 0 && index < 4) Base(self).slots[index] = value;
}
double Weigh(ObjectRef self) noexcept { return xolm::DataOf<DerivedData>(self, derivedClass).weight; }

// Globals.
StringRef Trace() noexcept { return xolm::host::XOLMBuildString(g_trace.data(), int32_t(g_trace.size())); }
void ClearTrace() noexcept { g_trace.clear(); }
StringRef Build() noexcept { return xolm::host::XOLMBuildString("built", 5); }
StringRef Echo(StringRef s) noexcept { return xolm::ReturnKept(s); }
// A Boolean arrives as int32_t and a Color as uint32_t. The sum is a double from the first
// addition on: 1, 2.5, 0.5, True and &c000010 give 4 + 1000 + 16 = 1020.
double Sum(int32_t i, double d, float f, int32_t b, uint32_t c) noexcept {
  return i + d + f + (b ? 1000 : 0) + c;
}
bool Negate(int32_t b) noexcept { return b == 0; }
void Swap(StringRef* s, int32_t* n) noexcept {
  // Copies the old text by its length before AssignByRef replaces the string it came from. With
  // "ab" and 21 the caller gets back "<ab>" and 42.
  std::string text = "<" + std::string(reinterpret_cast<const char*>(xolm::TextOf(*s)), xolm::LengthOf(*s)) + ">";
  xolm::AssignByRef(s, xolm::host::XOLMBuildString(text.data(), int32_t(text.size())));
  *n *= 2;
}
// This and KindOfString are both declared as ProbeKind, so the returned word tells which overload
// the host chose.
StringRef KindOfInteger(int32_t) noexcept { return xolm::host::XOLMBuildString("integer", 7); }
StringRef KindOfString(StringRef) noexcept { return xolm::host::XOLMBuildString("string", 6); }
// Declared to return ProbeBase, yet className may name a derived class.
ObjectRef Make(StringRef className) noexcept {
  return xolm::host::PluginNewInstance(xolm::host::StringGetCString(className));
}
// Releases a reference it was never given: a fault the host must report.
void OverRelease(StringRef s) noexcept { xolm::host::XOLMUnlockString(s); }
// Makes a string and forgets it: a leak the host must list.
void Leak() noexcept { xolm::host::XOLMBuildString("leaked", 6); }

// With kFieldAccess, param is the byte offset of the field. Label goes through functions instead
// because its reference must be kept and dropped; a null setter makes FirstSlot read-only.
xolm::PropertyRecord baseProperties[] = {
    {.name = "Count", .type = "Integer", .getter = xolm::kFieldAccess, .setter = xolm::kFieldAccess,
     .param = offsetof(BaseData, count)},
    {.name = "Label", .type = "String", .getter = xolm::Fn(&GetLabel), .setter = xolm::Fn(&SetLabel)},
    {.name = "FirstSlot", .type = "integer", .flags = 1, .getter = xolm::kFieldAccess, .setter = nullptr,
     .param = offsetof(BaseData, slots)},
};
// The second pointer is the assigning form, which takes the new value after the index; null means
// the method cannot be assigned to.
xolm::MethodRecord baseMethods[] = {
    {xolm::Fn(&Bump), nullptr, "Bump(by as Integer) as Integer"},
    {xolm::Fn(&GetSlot), xolm::Fn(&SetSlot), "Slot(index as Integer) as Integer"},
};
xolm::MethodRecord derivedMethods[] = {{xolm::Fn(&Weigh), nullptr, "Weigh as Double"}};

// Each declaration must agree by hand with the C++ signature beside it, for instance ByRef with a
// pointer parameter. The inspect test also relies on the order of the entries.
xolm::MethodRecord globals[] = {
    {xolm::Fn(&Trace), nullptr, "ProbeTrace() as String"},
    {xolm::Fn(&ClearTrace), nullptr, "ProbeClearTrace"},
    {xolm::Fn(&Build), nullptr, "ProbeBuild() as String"},
    {xolm::Fn(&Echo), nullptr, "ProbeEcho(s as String) as String"},
    {xolm::Fn(&Sum), nullptr, "ProbeSum(i as Integer, d as Double, f as Single, b as Boolean, c as Color) as Double"},
    {xolm::Fn(&Negate), nullptr, "ProbeNot(b as boolean) as boolean"},
    {xolm::Fn(&Swap), nullptr, "ProbeSwap(byref s as String, ByRef n as Integer)"},
    {xolm::Fn(&KindOfInteger), nullptr, "ProbeKind(v as Integer) as String"},
    {xolm::Fn(&KindOfString), nullptr, "ProbeKind(v as String) as String"},
    {xolm::Fn(&Make), nullptr, "ProbeMake(className as String) as ProbeBase"},
    {xolm::Fn(&OverRelease), nullptr, "ProbeOverRelease(s as String)"},
    {xolm::Fn(&Leak), nullptr, "ProbeLeak"},
};

}  // namespace

void xolm::RegisterDeliverable() {
  for (const MethodRecord& m : globals) host::PluginRegisterMethod(&m);
  baseClass.name = "ProbeBase";
  baseClass.dataSize = sizeof(BaseData);
  baseClass.constructor = Fn(&BaseConstructor);
  baseClass.destructor = Fn(&BaseDestructor);
  baseClass.properties = baseProperties;
  baseClass.propertyCount = CountOf(baseProperties);
  baseClass.methods = baseMethods;
  baseClass.methodCount = CountOf(baseMethods);
  // The base class goes first, since a superName that is not yet registered is refused. Its record
  // must be filled before this call.
  host::PluginRegisterClass(&baseClass);
  derivedClass.name = "ProbeDerived";
  derivedClass.superName = "ProbeBase";
  derivedClass.dataSize = sizeof(DerivedData);
  derivedClass.constructor = Fn(&DerivedConstructor);
  derivedClass.destructor = Fn(&DerivedDestructor);
  derivedClass.methods = derivedMethods;
  derivedClass.methodCount = CountOf(derivedMethods);
  host::PluginRegisterClass(&derivedClass);
}
