// Owned handles and Value conversions of the reference host.
#include <sstream>
#include <utility>

#include "xolmhost/dynamic_library.h"
#include "xolmhost/host.h"

namespace xolmhost {

// --- handles ---

void LockValue(StringValue* s) noexcept {
  // With no active host this does nothing and does not touch the pointer, so a handle can still be
  // copied after its host has gone. The three functions below follow the same rule.
  if (Host* host = Host::Active()) host->lockString(s);
}
void LockValue(ObjectValue* o) noexcept {
  if (Host* host = Host::Active()) host->lockObject(o);
}
void ReleaseValue(StringValue* s) noexcept {
  if (Host* host = Host::Active()) host->unlockString(s);
}
void ReleaseValue(ObjectValue* o) noexcept {
  if (Host* host = Host::Active()) host->unlockObject(o);
}

std::string String::bytes() const {
  // Nil and the empty string both give empty bytes; callers that must tell them apart use isNil.
  if (!ref_) return {};
  // The text starts one element after textBefore. Its end comes from the stored length, so zero
  // bytes inside the text are kept.
  return std::string(reinterpret_cast<const char*>(ref_->textBefore + 1), static_cast<size_t>(ref_->length));
}

const std::string& Object::className() const {
  // Static because the function returns a reference, and a nil object has no class whose name
  // could be used.
  static const std::string kNil = "Nil";
  return ref_ ? ref_->cls->name : kNil;
}
bool Object::isA(std::string_view name) const {
  // Walks from the object's own class up to the root, so a ProbeDerived is also a ProbeBase. A nil
  // object has no class to start from and matches no name, not even "Nil".
  for (const ClassInfo* c = ref_ ? ref_->cls : nullptr; c; c = c->super)
    if (NameEquals(c->name, name)) return true;
  return false;
}
std::string Object::blockBytes() const {
  // The size is signed; a negative one would become a huge count in the cast below.
  if (!ref_ || !ref_->data || ref_->size <= 0) return {};
  return std::string(reinterpret_cast<const char*>(ref_->data), static_cast<size_t>(ref_->size));
}

// --- Value ---

Value::Value(const char* s) : Value(std::string_view(s)) {}
// The text becomes a host string at once, so a host must be current when a Value is made from
// text.
Value::Value(std::string_view s) : ValueBase(Host::Current().str(s)) {}

// Nil has three forms: the bare NilValue, a nil String and a nil Object. A Value that holds
// nothing at all is not Nil.
bool Value::isNil() const {
  if (std::holds_alternative<NilValue>(*this)) return true;
  if (auto* s = std::get_if<String>(this)) return s->isNil();
  if (auto* o = std::get_if<Object>(this)) return o->isNil();
  return false;
}

// A Color keeps its bits, so &cFFFFFFFF becomes -1. Floating-point values are refused rather than
// cut to an integer.
int32_t Value::i() const {
  if (auto* v = std::get_if<int32_t>(this)) return *v;
  if (auto* v = std::get_if<Color>(this)) return static_cast<int32_t>(v->value);
  if (auto* v = std::get_if<bool>(this)) return *v ? 1 : 0;
  throw HostError("expected an Integer, got " + describe());
}
// Stricter than i(): a Boolean can be read as an Integer, but an Integer is not accepted as a
// Boolean.
bool Value::b() const {
  if (auto* v = std::get_if<bool>(this)) return *v;
  throw HostError("expected a Boolean, got " + describe());
}
double Value::d() const {
  if (auto* v = std::get_if<double>(this)) return *v;
  if (auto* v = std::get_if<float>(this)) return *v;
  if (auto* v = std::get_if<int32_t>(this)) return *v;
  throw HostError("expected a number, got " + describe());
}
// Goes through d() and may round: Integer 16777217 becomes 16777216, as a float has 24 significant
// bits.
float Value::f() const { return static_cast<float>(d()); }
Color Value::color() const {
  if (auto* v = std::get_if<Color>(this)) return *v;
  if (auto* v = std::get_if<int32_t>(this)) return Color{static_cast<uint32_t>(*v)};
  throw HostError("expected a Color, got " + describe());
}
// The reference points into this Value and ends with it. A nil String is accepted, but a bare
// NilValue throws.
const String& Value::str() const {
  if (auto* v = std::get_if<String>(this)) return *v;
  throw HostError("expected a String, got " + describe());
}
std::string Value::bytes() const {
  // Handled first because str() would throw for a bare NilValue.
  if (std::holds_alternative<NilValue>(*this)) return {};
  return str().bytes();
}
const Object& Value::obj() const {
  if (auto* v = std::get_if<Object>(this)) return *v;
  throw HostError("expected an object, got " + describe());
}

// Supplies the "got ..." part of the conversion errors above, so it must accept every alternative
// and must not call those conversions itself. Strings are cut to 40 bytes, and colours appear in
// hex without leading zeros: 255 gives "Color &cff".
std::string Value::describe() const {
  std::ostringstream out;
  struct Visitor {
    std::ostringstream& out;
    void operator()(std::monostate) { out << "no value"; }
    void operator()(int32_t v) { out << "Integer " << v; }
    void operator()(bool v) { out << "Boolean " << (v ? "True" : "False"); }
    void operator()(double v) { out << "Double " << v; }
    void operator()(float v) { out << "Single " << v; }
    void operator()(Color v) { out << "Color &c" << std::hex << v.value; }
    void operator()(const String& v) {
      if (v.isNil()) out << "String Nil";
      else out << "String \"" << v.bytes().substr(0, 40) << "\"";
    }
    void operator()(const Object& v) { out << (v.isNil() ? std::string("Nil") : v.className() + " object"); }
    void operator()(NilValue) { out << "Nil"; }
  };
  // The cast hands std::visit the variant itself instead of the class derived from it.
  std::visit(Visitor{out}, static_cast<const ValueBase&>(*this));
  return out.str();
}

std::string PluginPath(const std::string& dir, const std::string& name) {
  return dir + "/" + name + kPluginSuffix;
}

}  // namespace xolmhost
