// The reference host: loads plug-ins, hands them the service resolver, keeps their records,
// makes and counts host strings and objects, and calls registered functions the way the
// host does (through libffi, with the interface's argument and result forms).
//
// One Host is active per process at a time (the resolver a plug-in stores carries no
// context); it is the one most recently constructed and still alive.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host/records.h"
#include "xolmhost/declaration.h"

namespace xolmhost {

using xolm::ClassRecord;
using xolm::MethodRecord;
using xolm::PropertyRecord;

// Host-side layout of a string: words 2 and 4 are what plug-ins read; the text is followed by
// a zero byte that is not part of the string.
struct StringValue {
  int32_t refs;
  uint8_t* textBefore;
  int32_t serial;
  int32_t length;
};

struct ClassInfo;

// Native state a host class keeps for an object (a folder item's path, a picture's pixels).
struct NativePayload {
  virtual ~NativePayload() = default;
  // What the accounting report must list while the object lives (empty when nothing).
  virtual std::string accountingIssue() const { return {}; }
};

// Host-side layout of an object: eight header words, then one zero-filled instance-data area
// per class of its chain, at the offsets written into the class records.
struct ObjectValue {
  int32_t refs;
  ClassInfo* cls;
  int32_t serial;
  NativePayload* payload;
  int32_t ownsData;  // MemoryBlock: 1 when the host owns the bytes at word 8
  int32_t dying;     // 1 while its destructors run
  int32_t size;      // word 7: MemoryBlock size
  uint8_t* data;     // word 8: MemoryBlock data address
};
static_assert(sizeof(ObjectValue) == 8 * sizeof(void*));

class Host;

// Errors of the host itself (bad call from a test or script, malformed record). Never thrown
// through plug-in code.
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A library that loads but exports no XOLMPluginMain: a support library, not a plug-in.
struct NotAPlugin : HostError {
  using HostError::HostError;
};

// Locking and releasing through the active host; nothing happens when none is alive.
void LockValue(StringValue* s) noexcept;
void LockValue(ObjectValue* o) noexcept;
void ReleaseValue(StringValue* s) noexcept;
void ReleaseValue(ObjectValue* o) noexcept;

// An owned reference to a host value (nil when empty). Copying locks, destruction releases.
template <typename Derived, typename Raw>
class HostRef {
 public:
  static Derived Adopt(Raw* v) {  // takes over one reference
    Derived h;
    static_cast<HostRef&>(h).ref_ = v;
    return h;
  }
  static Derived Share(Raw* v) {  // adds one reference
    if (v) LockValue(v);
    return Adopt(v);
  }
  HostRef() = default;
  HostRef(const HostRef& other) : ref_(other.ref_) {
    if (ref_) LockValue(ref_);
  }
  HostRef(HostRef&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  HostRef& operator=(HostRef other) noexcept {
    std::swap(ref_, other.ref_);
    return *this;
  }
  ~HostRef() {
    if (ref_) ReleaseValue(ref_);
  }
  Raw* get() const { return ref_; }
  Raw* release() { return std::exchange(ref_, nullptr); }  // hands the reference on
  bool isNil() const { return ref_ == nullptr; }
  int32_t refs() const { return ref_ ? ref_->refs : 0; }

 protected:
  Raw* ref_ = nullptr;
};

class String : public HostRef<String, StringValue> {
 public:
  std::string bytes() const;  // empty for nil
};

class Object : public HostRef<Object, ObjectValue> {
 public:
  const std::string& className() const;
  bool isA(std::string_view className) const;
  // MemoryBlock access.
  int32_t blockSize() const { return ref_->size; }
  uint8_t* blockData() const { return ref_->data; }
  std::string blockBytes() const;
};

struct Color {
  uint32_t value = 0;
  bool operator==(const Color&) const = default;
};

// Nil for a String or object argument.
struct NilValue {
  bool operator==(const NilValue&) const = default;
};
inline constexpr NilValue Nil{};

// A host value as tests and scripts hold it. std::monostate: no value (a method without result).
using ValueBase = std::variant<std::monostate, int32_t, bool, double, float, Color, String, Object, NilValue>;
struct Value : ValueBase {
  using ValueBase::ValueBase;
  using ValueBase::operator=;
  Value(int v) : ValueBase(static_cast<int32_t>(v)) {}
  Value(const char* s);              // a new host string
  Value(std::string_view s);
  Value(const std::string& s) : Value(std::string_view(s)) {}

  bool isNone() const { return std::holds_alternative<std::monostate>(*this); }
  bool isNil() const;                // NilValue, or a nil String or Object
  int32_t i() const;                 // Integer (or Color value, or Boolean as 0/1)
  bool b() const;
  double d() const;                  // Double or Single or Integer
  float f() const;
  Color color() const;
  const String& str() const;         // throws unless a String
  std::string bytes() const;         // String bytes; "" for nil
  const Object& obj() const;         // throws unless an Object
  std::string describe() const;      // for messages
};

// An argument: a value, or a variable passed by reference.
struct Arg {
  Arg(Value v) : value(std::move(v)) {}
  template <typename T>
    requires std::is_constructible_v<Value, T>
  Arg(T&& v) : value(std::forward<T>(v)) {}
  static Arg Ref(Value& variable) { Arg a{Value{}}; a.variable = &variable; return a; }
  Value value;
  Value* variable = nullptr;
};
inline Arg ByRef(Value& variable) { return Arg::Ref(variable); }

// A function a host class implements natively (MemoryBlock.Byte, FolderItem.Exists ...).
using NativeMethod = std::function<Value(Host&, const Object& self, std::vector<Value>& args)>;
using NativeSetter = std::function<void(Host&, const Object& self, std::vector<Value>& args, const Value& v)>;

struct PropertyInfo {
  std::string name;
  TypeSpec type;
  bool field = false;           // host reads/writes the field itself
  bool writable = false;
  const void* getter = nullptr; // plug-in accessor functions
  const void* setter = nullptr;
  int32_t param = 0;            // field offset inside the owning class's area
  int32_t flags = 0;
  ClassInfo* owner = nullptr;   // class whose instance data holds a field
  const PropertyRecord* record = nullptr;
  NativeMethod nativeGet;       // host-class properties
  NativeSetter nativeSet;
};

struct MethodInfo {
  Declaration decl;
  const void* function = nullptr;
  const void* setter = nullptr; // assignable methods
  bool isGlobal = false;
  NativeMethod native;          // host-class members
  NativeSetter nativeSetter;
  const MethodRecord* record = nullptr;
};

struct ClassInfo {
  std::string name;
  ClassInfo* super = nullptr;
  ClassRecord* record = nullptr;   // null for host classes
  int32_t dataOffset = 0;
  int32_t dataSize = 0;
  int32_t totalSize = 0;           // header + every area of the chain
  bool hostClass = false;
  std::vector<PropertyInfo> properties;
  std::vector<MethodInfo> methods;  // added only through Host, which indexes them by name
  std::vector<ClassRecord*> extensions;
  // Host-class hooks: run after the zero-filled object is made / before it is freed.
  std::function<void(Host&, ObjectValue*)> hostInit;
  std::function<void(Host&, ObjectValue*)> hostFinalize;
};

// What a plug-in registered, in order (for `xolmhost inspect`).
struct Registration {
  enum Kind { Version, Global, Extension, Class } kind;
  int32_t version = 0;
  const MethodRecord* method = nullptr;
  ClassRecord* cls = nullptr;
};

struct Plugin {
  std::string path;
  void* handle = nullptr;
  bool registeredBefore = false;    // loaded again in this process: its records were filled before
  std::vector<Registration> registrations;
  std::vector<std::string> errors;  // malformed records
};

// One resolver query or service call, for tests that check the order of events.
struct LogEntry {
  enum Kind { Query, Call } kind;
  std::string name;
  bool operator==(const LogEntry&) const = default;
};

class Host {
 public:
  Host();
  // A host that goes away with live values (other than those before markBaseline) or with
  // faults prints its accounting report and aborts the process, so that no test and no command
  // passes with a leak or a double release, whatever path led there. A caller that reported and
  // accepted the accounting itself says so with clearFaults() and markBaseline() first.
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  static Host& Current();  // throws when no host is alive
  static Host* Active() noexcept;  // null when no host is alive

  // --- plug-ins ---
  // Loads a plug-in and runs its XOLMPluginMain. With freshCopy the file is first copied to a
  // private name so that its globals (resolver, bindings, records) start fresh. Throws HostError
  // when the file is not a plug-in or registers a malformed record.
  Plugin& load(const std::string& path, bool freshCopy = false);
  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

  // --- the resolver, configurable for tests ---
  void withhold(const std::string& service);     // the resolver answers null for it
  void provide(const std::string& service);      // undoes withhold
  void withholdAll(bool on) { withholdAll_ = on; } // the resolver knows no names
  void setLogging(bool on) { logging_ = on; }
  const std::vector<LogEntry>& log() const { return log_; }
  void clearLog() { log_.clear(); }
  // The n-th (1-based, counted from now) call of the service returns null / nothing;
  // n <= 0 withdraws a pending failure.
  void failNth(const std::string& service, int n);
  // Extra services (e.g. kinetar's movie and picture services), by name.
  void addService(const std::string& name, void* entry);
  void* resolve(const char* name);               // what the plug-in's resolver calls

  // --- classes ---
  ClassInfo* findClass(std::string_view name) const;  // case-insensitive
  ClassInfo& addHostClass(const std::string& name, const std::string& super = "");
  void addNativeMethod(const std::string& cls, const std::string& declaration, NativeMethod fn,
                       NativeSetter setter = nullptr);
  void addNativeProperty(const std::string& cls, const std::string& name, const std::string& type,
                         NativeMethod get, NativeSetter set = nullptr);
  void addNativeGlobal(const std::string& declaration, NativeMethod fn);  // a host global method
  const std::vector<MethodInfo>& globals() const { return globals_; }

  // --- values ---
  String str(std::string_view bytes);
  Object newObject(std::string_view className);   // constructors run; throws if unknown
  // New object, then the constructor method named like the class with these arguments.
  Object create(std::string_view className, std::vector<Arg> args);
  Object newMemoryBlock(int32_t size);             // zero-filled, owns its bytes
  Object memoryBlockView(void* address, int32_t size);
  Object folderItem(const std::string& path);      // a FolderItem for this path (made absolute)

  // --- calls, as a host program makes them ---
  Value call(std::string_view global, std::vector<Arg> args = {});
  Value invoke(const Object& self, std::string_view method, std::vector<Arg> args = {});
  void assign(const Object& self, std::string_view method, std::vector<Arg> args, Value value);
  Value get(const Object& self, std::string_view property);
  void set(const Object& self, std::string_view property, Value value);
  bool hasGlobal(std::string_view name) const;
  const MethodInfo* findMethod(const ClassInfo* cls, std::string_view name,
                               const std::vector<Arg>& args, bool assigning = false) const;
  const PropertyInfo* findProperty(const ClassInfo* cls, std::string_view name) const;

  // --- accounting ---
  size_t liveStrings() const { return strings_.size(); }
  size_t liveObjects() const { return objects_.size(); }
  const std::vector<std::string>& faults() const { return faults_; }  // double releases ...
  void clearFaults() { faults_.clear(); }
  // Empty when clean; otherwise the faults and every live value, one per line.
  std::string accountingReport() const;
  // Values made before this call are not reported by accountingReport (values a script
  // environment keeps for itself).
  void markBaseline();

  // --- service implementations (called through the resolver's entries) ---
  StringValue* buildString(const void* bytes, int32_t length);
  void lockString(StringValue* s);
  void unlockString(StringValue* s);
  void lockObject(ObjectValue* o);
  void unlockObject(ObjectValue* o);
  ObjectValue* newInstance(const char* className);
  ObjectValue* newBlock(int32_t size);
  ObjectValue* ptrToBlock(void* address);
  const char* cString(StringValue* s);
  bool isLiveString(const StringValue* s) const { return strings_.count(const_cast<StringValue*>(s)) != 0; }
  bool isLiveObject(const ObjectValue* o) const { return objects_.count(const_cast<ObjectValue*>(o)) != 0; }
  void fault(const std::string& message);
  // A service entry that failed with an exception; never throws itself.
  void serviceFault(const char* service, const char* what) noexcept;
  // Counts a call of a service for failNth and the log; true when this call must fail.
  bool serviceCall(const char* name);

  void registerVersion(int32_t v);
  void registerMethod(const MethodRecord* r);
  void registerClass(ClassRecord* r, bool extension);

 private:
  Value callFunction(const void* fn, const Declaration& decl, ObjectValue* self,
                     std::vector<Arg>& args, const Value* assigned);
  Value callNative(const MethodInfo& m, const Object& self, std::vector<Arg>& args);
  // The methods findMethod considers for this class chain (null: the globals) and name.
  const std::vector<const MethodInfo*>& methodsNamed(const ClassInfo* cls, std::string_view name) const;
  void destroy(ObjectValue* o);
  void quarantine(void* value, size_t bytes);  // freed later, so late releases are recognised
  void installCoreServices();
  void installHostClasses();

  std::vector<std::unique_ptr<Plugin>> plugins_;
  Plugin* loading_ = nullptr;
  std::vector<std::string> tempCopies_;
  std::map<std::string, void*> services_;
  std::set<std::string> withheld_;
  bool withholdAll_ = false;
  std::map<std::string, int> failAt_;
  bool logging_ = false;
  std::vector<LogEntry> log_;
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::vector<MethodInfo> globals_;
  // methodsNamed by class and folded name; cleared whenever a method is added.
  mutable std::map<std::pair<const ClassInfo*, std::string>, std::vector<const MethodInfo*>> methodIndex_;
  std::set<StringValue*> strings_;
  std::set<ObjectValue*> objects_;
  std::set<StringValue*> baselineStrings_;
  std::set<ObjectValue*> baselineObjects_;
  std::deque<std::pair<void*, size_t>> quarantine_;
  size_t quarantineBytes_ = 0;
  std::vector<std::string> faults_;
  int32_t serial_ = 0;
  Host* previous_ = nullptr;
};

// The function a record's function word names, callable with its own signature.
template <typename F>
F FunctionAt(const void* word) {
  return reinterpret_cast<F>(const_cast<void*>(word));
}

// Path of a built plug-in by name ("ombrel" -> <plugin dir>/ombrel.so).
std::string PluginPath(const std::string& dir, const std::string& name);

}  // namespace xolmhost
