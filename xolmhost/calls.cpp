// Calling registered functions the way the host does: arguments and results in the forms of
// the interface, marshalled through libffi; overloads chosen by argument count and type.
#include <ffi.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "xolmhost/host.h"

namespace xolmhost {
namespace {

// Storage of one argument, wide enough for every form.
union Slot {
  int32_t i;
  uint32_t u;
  double d;
  float f;
  void* p;
};

ffi_type* ArgType(const TypeSpec& t) {
  switch (t.kind) {
    case Kind::Integer: return &ffi_type_sint32;
    case Kind::Boolean: return &ffi_type_sint32;
    case Kind::Double: return &ffi_type_double;
    case Kind::Single: return &ffi_type_float;
    case Kind::Color: return &ffi_type_uint32;
    case Kind::String:
    case Kind::Object: return &ffi_type_pointer;
  }
  return &ffi_type_void;
}

ffi_type* ResultType(const std::optional<TypeSpec>& t) {
  if (!t) return &ffi_type_void;
  if (t->kind == Kind::Boolean) return &ffi_type_uint8;
  return ArgType(*t);
}

bool IsNumber(const Value& v) {
  return std::holds_alternative<int32_t>(v) || std::holds_alternative<double>(v) ||
         std::holds_alternative<float>(v);
}

// How well a value fits a parameter: 2 exact, 1 by conversion, 0 not at all.
int Fit(const Value& v, const TypeSpec& t) {
  switch (t.kind) {
    case Kind::Integer:
      if (std::holds_alternative<int32_t>(v)) return 2;
      return IsNumber(v) || std::holds_alternative<Color>(v) ? 1 : 0;
    case Kind::Double:
    case Kind::Single:
      if (std::holds_alternative<double>(v) || std::holds_alternative<float>(v)) return 2;
      return IsNumber(v) ? 1 : 0;
    case Kind::Boolean: return std::holds_alternative<bool>(v) ? 2 : 0;
    case Kind::Color:
      if (std::holds_alternative<Color>(v)) return 2;
      return std::holds_alternative<int32_t>(v) ? 1 : 0;
    case Kind::String:
      if (std::holds_alternative<String>(v)) return 2;
      return std::holds_alternative<NilValue>(v) ? 1 : 0;
    case Kind::Object:
      if (std::holds_alternative<NilValue>(v)) return 1;
      if (auto* o = std::get_if<Object>(&v)) return o->isNil() || o->isA(t.className) ? 2 : 0;
      return 0;
  }
  return 0;
}

// A Double passed as an Integer: truncated toward zero, clamped to the Integer range, NaN as 0.
int32_t TruncateToInteger(double d) {
  if (std::isnan(d)) return 0;
  if (d <= double(INT32_MIN)) return INT32_MIN;
  if (d >= double(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(d);
}

// Converts a value to the form of a parameter; throws when impossible.
void Marshal(const Value& v, const TypeSpec& t, Slot* slot, const Declaration& decl) {
  if (Fit(v, t) == 0)
    throw HostError("cannot pass " + v.describe() + " as " + t.name() + " to " + decl.text);
  switch (t.kind) {
    case Kind::Integer:
      if (std::holds_alternative<double>(v) || std::holds_alternative<float>(v))
        slot->i = TruncateToInteger(v.d());
      else slot->i = v.i();
      break;
    case Kind::Boolean: slot->i = v.b() ? 1 : 0; break;
    case Kind::Double: slot->d = v.d(); break;
    case Kind::Single: slot->f = v.f(); break;
    case Kind::Color: slot->u = v.color().value; break;
    case Kind::String: slot->p = v.isNil() ? nullptr : v.str().get(); break;
    case Kind::Object: slot->p = v.isNil() ? nullptr : v.obj().get(); break;
  }
}

// What libffi leaves for a result: a Double as 8 bytes, narrower results widened to one ffi_arg.
struct ResultBytes {
  alignas(8) unsigned char bytes[sizeof(double) > sizeof(ffi_arg) ? sizeof(double) : sizeof(ffi_arg)] = {};
  template <typename T>
  T as() const {
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
};

// A result as the caller owns it.
Value Unmarshal(const std::optional<TypeSpec>& t, const ResultBytes& result) {
  if (!t) return Value{};
  const ffi_arg word = result.as<ffi_arg>();
  switch (t->kind) {
    case Kind::Integer: return Value{static_cast<int32_t>(word)};
    case Kind::Boolean: return Value{(word & 0xFF) != 0};
    case Kind::Color: return Value{Color{static_cast<uint32_t>(word)}};
    case Kind::Double: return Value{result.as<double>()};
    case Kind::Single: return Value{result.as<float>()};
    case Kind::String: return Value{String::Adopt(reinterpret_cast<StringValue*>(word))};
    case Kind::Object: return Value{Object::Adopt(reinterpret_cast<ObjectValue*>(word))};
  }
  return Value{};
}

// The zero value an unset byref variable starts at.
void ZeroSlot(Slot* slot) { std::memset(slot, 0, sizeof *slot); }

// A byref String or Object variable after the call: when the function stored another value,
// it released the old one (rule 6) and the variable owns the new one.
template <typename Ref, typename Raw>
void TakeBackReference(Value& var, Raw* now) {
  Ref* held = std::get_if<Ref>(&var);
  if (held && held->get() == now) return;
  if (held) held->release();
  var = Value{Ref::Adopt(now)};
}

void TakeBackVariable(Value& var, const TypeSpec& type, const Slot& store) {
  switch (type.kind) {
    case Kind::Integer: var = Value{store.i}; break;
    case Kind::Boolean: var = Value{store.i != 0}; break;
    case Kind::Double: var = Value{store.d}; break;
    case Kind::Single: var = Value{store.f}; break;
    case Kind::Color: var = Value{Color{store.u}}; break;
    case Kind::String: TakeBackReference<String>(var, static_cast<StringValue*>(store.p)); break;
    case Kind::Object: TakeBackReference<Object>(var, static_cast<ObjectValue*>(store.p)); break;
  }
}

// The argument words of one call in libffi's form; byref variables live in their own slots
// so that the argument slot can point at them.
struct CallFrame {
  explicit CallFrame(size_t n) : slots(n), variables(n), values(n), types(n) {}
  std::vector<Slot> slots;
  std::vector<Slot> variables;
  std::vector<void*> values;
  std::vector<ffi_type*> types;
  size_t count = 0;

  Slot& next(ffi_type* type) {
    types[count] = type;
    values[count] = &slots[count];
    return slots[count++];
  }
};

void PushArgument(CallFrame& frame, const Parameter& p, Arg& arg, const Declaration& decl) {
  if (!p.byRef) {
    Marshal(arg.value, p.type, &frame.next(ArgType(p.type)), decl);
    return;
  }
  if (!arg.variable) throw HostError("parameter " + p.name + " of " + decl.text + " is byref");
  Slot& store = frame.variables[frame.count];
  if (arg.variable->isNone()) ZeroSlot(&store);
  else Marshal(*arg.variable, p.type, &store, decl);
  frame.next(&ffi_type_pointer).p = &store;
}

}  // namespace

Value Host::callFunction(const void* fn, const Declaration& decl, ObjectValue* self,
                         std::vector<Arg>& args, const Value* assigned) {
  if (args.size() != decl.parameters.size())
    throw HostError(decl.text + " takes " + std::to_string(decl.parameters.size()) +
                    " arguments, given " + std::to_string(args.size()));
  if (assigned && !decl.result) throw HostError(decl.text + " has no type to assign");

  // Object first, then the declared parameters, then an assigned value.
  CallFrame frame(args.size() + (self ? 1 : 0) + (assigned ? 1 : 0));
  if (self) frame.next(&ffi_type_pointer).p = self;
  const size_t firstArgument = frame.count;
  for (size_t a = 0; a < args.size(); ++a) PushArgument(frame, decl.parameters[a], args[a], decl);
  if (assigned) Marshal(*assigned, *decl.result, &frame.next(ArgType(*decl.result)), decl);

  ffi_cif cif;
  ffi_type* rtype = assigned ? &ffi_type_void : ResultType(decl.result);
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(frame.count), rtype, frame.types.data()) != FFI_OK)
    throw HostError("libffi cannot prepare a call of " + decl.text);
  ResultBytes result;
  ffi_call(&cif, FFI_FN(const_cast<void*>(fn)), result.bytes, frame.values.data());

  for (size_t a = 0; a < args.size(); ++a)
    if (decl.parameters[a].byRef)
      TakeBackVariable(*args[a].variable, decl.parameters[a].type, frame.variables[firstArgument + a]);
  if (assigned) return Value{};
  return Unmarshal(decl.result, result);
}

const MethodInfo* Host::findMethod(const ClassInfo* cls, std::string_view name,
                                   const std::vector<Arg>& args, bool assigning) const {
  const MethodInfo* best = nullptr;
  int bestScore = -1;
  auto consider = [&](const MethodInfo& m) {
    if (m.decl.parameters.size() != args.size()) return;
    if (assigning && !m.setter && !m.nativeSetter) return;
    int score = 0;
    for (size_t i = 0; i < args.size(); ++i) {
      const Parameter& p = m.decl.parameters[i];
      if (p.byRef != (args[i].variable != nullptr)) return;
      int fit = p.byRef ? 2 : Fit(args[i].value, p.type);
      if (fit == 0) return;
      score += fit;
    }
    if (score > bestScore) {
      best = &m;
      bestScore = score;
    }
  };
  for (const MethodInfo* m : methodsNamed(cls, name)) consider(*m);
  return best;
}

const std::vector<const MethodInfo*>& Host::methodsNamed(const ClassInfo* cls, std::string_view name) const {
  auto key = std::make_pair(cls, FoldedName(name));
  auto found = methodIndex_.find(key);
  if (found != methodIndex_.end()) return found->second;
  std::vector<const MethodInfo*> named;
  auto add = [&](const MethodInfo& m) {
    if (NameEquals(m.decl.name, name)) named.push_back(&m);
  };
  if (cls) {
    for (const ClassInfo* c = cls; c; c = c->super)
      for (const MethodInfo& m : c->methods) add(m);
  } else {
    for (const MethodInfo& m : globals_) add(m);
  }
  return methodIndex_.emplace(std::move(key), std::move(named)).first->second;
}

const PropertyInfo* Host::findProperty(const ClassInfo* cls, std::string_view name) const {
  for (const ClassInfo* c = cls; c; c = c->super)
    for (const PropertyInfo& p : c->properties)
      if (NameEquals(p.name, name)) return &p;
  return nullptr;
}

bool Host::hasGlobal(std::string_view name) const {
  for (const MethodInfo& m : globals_)
    if (NameEquals(m.decl.name, name)) return true;
  return false;
}

namespace {
std::string Describe(std::string_view name, const std::vector<Arg>& args) {
  std::string s(name);
  s += "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) s += ", ";
    s += args[i].variable ? "byref " + args[i].variable->describe() : args[i].value.describe();
  }
  return s + ")";
}
}  // namespace

namespace {
// A number given to a host-class member in the declared type, as a plug-in function gets it.
Value Converted(const Value& v, const TypeSpec& t) {
  if (!IsNumber(v)) return v;
  switch (t.kind) {
    case Kind::Integer: return std::holds_alternative<int32_t>(v) ? v : Value{TruncateToInteger(v.d())};
    case Kind::Double: return Value{v.d()};
    case Kind::Single: return Value{v.f()};
    default: return v;
  }
}

std::vector<Value> NativeArguments(const MethodInfo& m, const std::vector<Arg>& args) {
  std::vector<Value> values;
  for (size_t i = 0; i < args.size(); ++i)
    values.push_back(args[i].variable ? *args[i].variable : Converted(args[i].value, m.decl.parameters[i].type));
  return values;
}
}  // namespace

Value Host::callNative(const MethodInfo& m, const Object& self, std::vector<Arg>& args) {
  std::vector<Value> values = NativeArguments(m, args);
  return m.native(*this, self, values);
}

Value Host::call(std::string_view global, std::vector<Arg> args) {
  const MethodInfo* m = findMethod(nullptr, global, args);
  if (!m) throw HostError("no global method matches " + Describe(global, args));
  if (m->native) return callNative(*m, Object{}, args);
  return callFunction(m->function, m->decl, nullptr, args, nullptr);
}

Value Host::invoke(const Object& self, std::string_view method, std::vector<Arg> args) {
  if (self.isNil()) throw HostError("method " + std::string(method) + " called on Nil");
  const MethodInfo* m = findMethod(self.get()->cls, method, args);
  if (!m) throw HostError("class " + self.className() + " has no method matching " + Describe(method, args));
  if (m->native) return callNative(*m, self, args);
  return callFunction(m->function, m->decl, self.get(), args, nullptr);
}

void Host::assign(const Object& self, std::string_view method, std::vector<Arg> args, Value value) {
  if (self.isNil()) throw HostError("method " + std::string(method) + " assigned on Nil");
  const MethodInfo* m = findMethod(self.get()->cls, method, args, true);
  if (!m) throw HostError("class " + self.className() + " has no assignable method matching " + Describe(method, args));
  if (m->nativeSetter) {
    std::vector<Value> values = NativeArguments(*m, args);
    m->nativeSetter(*this, self, values, m->decl.result ? Converted(value, *m->decl.result) : value);
    return;
  }
  callFunction(m->setter, m->decl, self.get(), args, &value);
}

namespace {
int32_t FieldWidth(Kind k) {
  switch (k) {
    case Kind::Boolean: return 1;
    case Kind::Double: return 8;
    default: return 4;
  }
}

// A String or Object field property takes a new value: lock it, release the old one, store.
template <typename Raw>
void KeepInField(uint8_t* at, Raw* now, Host& host, void (Host::*lock)(Raw*), void (Host::*unlock)(Raw*)) {
  Raw* old;
  std::memcpy(&old, at, sizeof old);
  if (now) (host.*lock)(now);
  if (old) (host.*unlock)(old);
  std::memcpy(at, &now, sizeof now);
}
}  // namespace

Value Host::get(const Object& self, std::string_view property) {
  if (self.isNil()) throw HostError("property " + std::string(property) + " read on Nil");
  const PropertyInfo* p = findProperty(self.get()->cls, property);
  if (!p) throw HostError("class " + self.className() + " has no property " + std::string(property));
  if (p->nativeGet) {
    std::vector<Value> none;
    return p->nativeGet(*this, self, none);
  }
  if (!p->field) {
    Declaration decl{p->name, {}, p->type, p->name};
    std::vector<Arg> none;
    return callFunction(p->getter, decl, self.get(), none, nullptr);
  }
  uint8_t* at = reinterpret_cast<uint8_t*>(self.get()) + p->owner->dataOffset + p->param;
  switch (p->type.kind) {
    case Kind::Integer: { int32_t v; std::memcpy(&v, at, 4); return Value{v}; }
    case Kind::Color: { uint32_t v; std::memcpy(&v, at, 4); return Value{Color{v}}; }
    case Kind::Boolean: return Value{*at != 0};
    case Kind::Double: { double v; std::memcpy(&v, at, 8); return Value{v}; }
    case Kind::Single: { float v; std::memcpy(&v, at, 4); return Value{v}; }
    case Kind::String: { StringValue* s; std::memcpy(&s, at, sizeof s); return Value{String::Share(s)}; }
    case Kind::Object: { ObjectValue* o; std::memcpy(&o, at, sizeof o); return Value{Object::Share(o)}; }
  }
  return Value{};
}

void Host::set(const Object& self, std::string_view property, Value value) {
  if (self.isNil()) throw HostError("property " + std::string(property) + " written on Nil");
  const PropertyInfo* p = findProperty(self.get()->cls, property);
  if (!p) throw HostError("class " + self.className() + " has no property " + std::string(property));
  if (!p->writable) throw HostError("property " + p->name + " of " + self.className() + " is read-only");
  Declaration decl{p->name, {Parameter{"value", p->type, false}}, std::nullopt, p->name + " = value"};
  if (p->nativeSet) {
    std::vector<Value> none;
    p->nativeSet(*this, self, none, Converted(value, p->type));
    return;
  }
  Slot slot{};
  Marshal(value, p->type, &slot, decl);
  if (!p->field) {
    // Accessor setters get (object, param word, value).
    Declaration setter{p->name,
                       {Parameter{"param", TypeSpec{Kind::Integer, {}}, false}, Parameter{"value", p->type, false}},
                       std::nullopt, p->name + " = value"};
    std::vector<Arg> args{Arg{Value{p->param}}, Arg{std::move(value)}};
    callFunction(p->setter, setter, self.get(), args, nullptr);
    return;
  }
  uint8_t* at = reinterpret_cast<uint8_t*>(self.get()) + p->owner->dataOffset + p->param;
  switch (p->type.kind) {
    case Kind::String:
      KeepInField(at, static_cast<StringValue*>(slot.p), *this, &Host::lockString, &Host::unlockString);
      break;
    case Kind::Object:
      KeepInField(at, static_cast<ObjectValue*>(slot.p), *this, &Host::lockObject, &Host::unlockObject);
      break;
    case Kind::Boolean: *at = slot.i ? 1 : 0; break;
    default: std::memcpy(at, &slot, static_cast<size_t>(FieldWidth(p->type.kind))); break;
  }
}

}  // namespace xolmhost
