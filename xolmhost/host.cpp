// The reference host: plug-in loading, the configurable resolver, registration with record
// checks, host strings and objects with reference accounting, and the MemoryBlock class.
#include "xolmhost/host.h"
#include "xolmhost/folder_item.h"
#include "xolmhost/memory_block_members.h"
#include "xolmhost/movie_player.h"
#include "xolmhost/dynamic_library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace xolmhost {
namespace {

Host* g_current = nullptr;

// Freed values are kept a while before their memory returns to the allocator, so that a late
// release of a dead value is recognised instead of landing on a new value at the same address.
constexpr size_t kQuarantine = 4096;
// ... and no more bytes than this, so that large strings do not pile up (the last one stays).
constexpr size_t kQuarantineBytes = size_t{64} << 20;

void* ResolveThunk(const char* name) {
  if (!g_current) return nullptr;
  return g_current->resolve(name);
}

// Libraries whose entry point has run in this process. A later Host that loads one again gets
// the same library and its records with word 5 already written by the earlier registration.
std::set<void*>& RegisteredLibraries() {
  static std::set<void*> libraries;
  return libraries;
}

int64_t AlignUp(int64_t v, int64_t a) { return (v + a - 1) / a * a; }

}  // namespace

Host::Host() : previous_(g_current) {
  g_current = this;
  installCoreServices();
  installHostClasses();
}

Host::~Host() {
  std::string report = accountingReport();
  if (!report.empty()) std::fprintf(stderr, "xolmhost: accounting at shutdown:\n%s", report.c_str());
  // What is still alive was reported; its memory is taken back without running plug-in code.
  for (StringValue* str : strings_) std::free(str);
  for (ObjectValue* o : objects_) {
    if (o->ownsData) std::free(o->data);
    delete o->payload;
    std::free(o);
  }
  for (const auto& [p, bytes] : quarantine_) std::free(p);
  for (const std::string& copy : tempCopies_) std::remove(copy.c_str());
  g_current = previous_;
}

Host& Host::Current() {
  if (!g_current) throw HostError("no host is alive");
  return *g_current;
}

// --- plug-ins ---

Plugin& Host::load(const std::string& path, bool freshCopy) {
  std::string file = path;
  if (freshCopy) {
    file = PrivateCopyOf(path);
    if (file.empty()) throw HostError("cannot make a private copy of " + path);
    tempCopies_.push_back(file);
  }
  std::string error;
  void* handle = OpenLibrary(file, error);
  if (!handle) throw HostError(path + ": not a loadable plug-in: " + error);
  using Main = void (*)(void* (*)(const char*));
  auto main = reinterpret_cast<Main>(LibrarySymbol(handle, "XOLMPluginMain"));
  if (!main) throw HostError(path + ": has no XOLMPluginMain");
  auto plugin = std::make_unique<Plugin>();
  plugin->path = path;
  plugin->handle = handle;
  plugin->registeredBefore = !RegisteredLibraries().insert(handle).second;
  Plugin& p = *plugin;
  plugins_.push_back(std::move(plugin));
  loading_ = &p;
  main(&ResolveThunk);
  loading_ = nullptr;
  if (!p.errors.empty()) {
    std::string all = path + ": malformed registration:";
    for (const std::string& e : p.errors) all += "\n  " + e;
    throw HostError(all);
  }
  return p;
}

// --- resolver ---

void Host::withhold(const std::string& service) { withheld_.insert(service); }
void Host::provide(const std::string& service) { withheld_.erase(service); }
void Host::failNth(const std::string& service, int n) {
  if (n > 0) failAt_[service] = n;
  else failAt_.erase(service);
}
void Host::addService(const std::string& name, void* entry) { services_[name] = entry; }

void* Host::resolve(const char* name) {
  if (logging_) log_.push_back({LogEntry::Query, name});
  if (withholdAll_ || withheld_.count(name)) return nullptr;
  auto it = services_.find(name);
  return it == services_.end() ? nullptr : it->second;
}

bool Host::serviceCall(const char* name) {
  if (logging_) log_.push_back({LogEntry::Call, name});
  auto it = failAt_.find(name);
  if (it == failAt_.end()) return false;
  if (--it->second > 0) return false;
  failAt_.erase(it);
  return true;
}

void Host::fault(const std::string& message) {
  std::fprintf(stderr, "xolmhost: %s\n", message.c_str());
  faults_.push_back(message);
}

// --- registration ---

void Host::registerVersion(int32_t v) {
  if (loading_) loading_->registrations.push_back({Registration::Version, v, nullptr, nullptr});
  if (v != 5 && loading_) loading_->errors.push_back("interface version " + std::to_string(v) + ", expected 5");
}

void Host::registerMethod(const MethodRecord* r) {
  if (!loading_) return fault("PluginRegisterMethod outside XOLMPluginMain");
  std::string error;
  if (!r || !r->declaration) return loading_->errors.push_back("global method record without declaration");
  auto decl = ParseDeclaration(r->declaration, &error);
  if (!decl) return loading_->errors.push_back("global method: " + error);
  if (!r->function) return loading_->errors.push_back("global method " + decl->name + " has no function");
  loading_->registrations.push_back({Registration::Global, 0, r, nullptr});
  MethodInfo m;
  m.decl = *decl;
  m.function = r->function;
  m.setter = r->setter;
  m.isGlobal = true;
  m.record = r;
  globals_.push_back(std::move(m));
  methodIndex_.clear();
}

void Host::registerClass(ClassRecord* r, bool extension) {
  if (!loading_) return fault("class registration outside XOLMPluginMain");
  std::vector<std::string>& errors = loading_->errors;
  const char* what = extension ? "class extension" : "class";
  if (!r || !r->name) return errors.push_back(std::string(what) + " record without a name");
  std::string name = r->name;
  auto bad = [&](const std::string& why) { errors.push_back(std::string(what) + " " + name + ": " + why); };
  if (r->version != 5) return bad("record version " + std::to_string(r->version) + ", expected 5");
  if (r->dataOffset != 0 && !loading_->registeredBefore) return bad("instance data offset word is not 0 before registration");
  if (r->dataSize < 0) return bad("negative instance data size");
  if (r->propertyCount < 0 || (r->propertyCount > 0 && !r->properties)) return bad("bad property table");
  if (r->methodCount < 0 || (r->methodCount > 0 && !r->methods)) return bad("bad method table");

  ClassInfo* cls = nullptr;
  if (extension) {
    cls = findClass(name);
    if (!cls || !cls->hostClass) return bad("extends no host class of that name");
    if (r->superName || r->dataSize != 0 || r->constructor || r->destructor)
      return bad("an extension has no superclass, instance data, constructor or destructor");
  } else {
    if (findClass(name)) return bad("a class of that name is already registered");
    ClassInfo* super = nullptr;
    if (r->superName) {
      super = findClass(r->superName);
      if (!super) return bad(std::string("superclass ") + r->superName + " is not registered");
    }
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->super = super;
    info->record = r;
    info->dataSize = r->dataSize;
    const int64_t offset = AlignUp(super ? super->totalSize : static_cast<int32_t>(sizeof(ObjectValue)), 8);
    if (offset + r->dataSize > INT32_MAX) return bad("instance data too large");
    info->dataOffset = static_cast<int32_t>(offset);
    info->totalSize = info->dataOffset + r->dataSize;
    cls = info.get();
    classes_.push_back(std::move(info));
  }

  auto callable = [](xolm::FunctionWord w) { return w != nullptr && w != xolm::kFieldAccess; };
  for (int32_t i = 0; i < r->propertyCount; ++i) {
    const PropertyRecord& pr = r->properties[i];
    std::string pname = pr.name ? pr.name : "";
    auto type = pr.type ? ParseType(pr.type) : std::nullopt;
    if (pname.empty() || !type) { bad("property " + std::to_string(i + 1) + " has no valid name or type"); continue; }
    if (pr.flags & ~0x7) { bad("property " + pname + " has unknown flags"); continue; }
    PropertyInfo p;
    p.name = pname;
    p.type = *type;
    p.flags = pr.flags;
    p.owner = cls;
    p.record = &pr;
    p.param = pr.param;
    if (pr.getter == xolm::kFieldAccess) {
      if (pr.setter != nullptr && pr.setter != xolm::kFieldAccess) { bad("field property " + pname + " has a setter function"); continue; }
      int32_t width = type->kind == Kind::Double ? 8 : type->kind == Kind::Boolean ? 1 : 4;
      if (extension || pr.param < 0 || int64_t{pr.param} + width > r->dataSize) { bad("field property " + pname + " lies outside the instance data"); continue; }
      p.field = true;
      p.writable = pr.setter == xolm::kFieldAccess;
    } else {
      if (!callable(pr.getter)) { bad("property " + pname + " has no getter"); continue; }
      if (pr.setter == xolm::kFieldAccess) { bad("accessor property " + pname + " has a field setter"); continue; }
      p.getter = pr.getter;
      p.setter = pr.setter;
      p.writable = pr.setter != nullptr;
    }
    cls->properties.push_back(std::move(p));
  }
  for (int32_t i = 0; i < r->methodCount; ++i) {
    const MethodRecord& mr = r->methods[i];
    std::string error;
    auto decl = mr.declaration ? ParseDeclaration(mr.declaration, &error) : std::nullopt;
    if (!decl) { bad("method " + std::to_string(i + 1) + ": " + (mr.declaration ? error : "no declaration")); continue; }
    if (!mr.function) { bad("method " + decl->name + " has no function"); continue; }
    if (mr.setter && !decl->result) { bad("assignable method " + decl->name + " has no value type"); continue; }
    MethodInfo m;
    m.decl = *decl;
    m.function = mr.function;
    m.setter = mr.setter;
    m.record = &mr;
    cls->methods.push_back(std::move(m));
  }
  methodIndex_.clear();
  if (extension) cls->extensions.push_back(r);
  else r->dataOffset = cls->dataOffset;
  loading_->registrations.push_back({extension ? Registration::Extension : Registration::Class, 0, nullptr, r});
}

ClassInfo* Host::findClass(std::string_view name) const {
  for (const auto& c : classes_)
    if (NameEquals(c->name, name)) return c.get();
  return nullptr;
}

ClassInfo& Host::addHostClass(const std::string& name, const std::string& super) {
  if (ClassInfo* existing = findClass(name)) return *existing;
  auto info = std::make_unique<ClassInfo>();
  info->name = name;
  info->hostClass = true;
  info->super = super.empty() ? nullptr : findClass(super);
  info->dataOffset = static_cast<int32_t>(sizeof(ObjectValue));
  info->totalSize = info->super ? info->super->totalSize : info->dataOffset;
  ClassInfo& ref = *info;
  classes_.push_back(std::move(info));
  return ref;
}

void Host::addNativeMethod(const std::string& cls, const std::string& declaration, NativeMethod fn,
                           NativeSetter setter) {
  ClassInfo* c = findClass(cls);
  std::string error;
  auto decl = ParseDeclaration(declaration, &error);
  if (!c || !decl) throw HostError("bad native method " + cls + "." + declaration + ": " + error);
  MethodInfo m;
  m.decl = *decl;
  m.native = std::move(fn);
  m.nativeSetter = std::move(setter);
  c->methods.push_back(std::move(m));
  methodIndex_.clear();
}

void Host::addNativeGlobal(const std::string& declaration, NativeMethod fn) {
  std::string error;
  auto decl = ParseDeclaration(declaration, &error);
  if (!decl) throw HostError("bad native global " + declaration + ": " + error);
  MethodInfo m;
  m.decl = *decl;
  m.native = std::move(fn);
  m.isGlobal = true;
  globals_.push_back(std::move(m));
  methodIndex_.clear();
}

void Host::addNativeProperty(const std::string& cls, const std::string& name, const std::string& type,
                             NativeMethod get, NativeSetter set) {
  ClassInfo* c = findClass(cls);
  auto t = ParseType(type);
  if (!c || !t) throw HostError("bad native property " + cls + "." + name);
  PropertyInfo p;
  p.name = name;
  p.type = *t;
  p.owner = c;
  p.writable = set != nullptr;
  p.nativeGet = std::move(get);
  p.nativeSet = std::move(set);
  c->properties.push_back(std::move(p));
}

// --- strings ---

StringValue* Host::buildString(const void* bytes, int32_t length) {
  if (length < 0) return nullptr;
  auto* s = static_cast<StringValue*>(std::malloc(sizeof(StringValue) + static_cast<size_t>(length) + 2));
  if (!s) return nullptr;
  s->refs = 1;
  s->textBefore = reinterpret_cast<uint8_t*>(s + 1);
  s->serial = ++serial_;
  s->length = length;
  uint8_t* text = s->textBefore + 1;
  s->textBefore[0] = 0;
  if (bytes) std::memcpy(text, bytes, static_cast<size_t>(length));
  else std::memset(text, 0, static_cast<size_t>(length));
  text[length] = 0;
  strings_.insert(s);
  return s;
}

String Host::str(std::string_view bytes) {
  return String::Adopt(buildString(bytes.data(), static_cast<int32_t>(bytes.size())));
}

void Host::lockString(StringValue* s) {
  if (!s) return;
  if (!isLiveString(s)) return fault("lock of a dead string");
  ++s->refs;
}

void Host::unlockString(StringValue* s) {
  if (!s) return;
  if (!isLiveString(s)) return fault("release of a dead string");
  if (--s->refs > 0) return;
  strings_.erase(s);
  baselineStrings_.erase(s);
  quarantine(s, sizeof(StringValue) + static_cast<size_t>(s->length));
}

const char* Host::cString(StringValue* s) {
  if (!s) return "";
  if (!isLiveString(s)) {
    fault("StringGetCString of a dead string");
    return "";
  }
  return reinterpret_cast<const char*>(s->textBefore + 1);
}

// --- objects ---

ObjectValue* Host::newInstance(const char* className) {
  ClassInfo* cls = className ? findClass(className) : nullptr;
  if (!cls) return nullptr;
  auto* o = static_cast<ObjectValue*>(std::calloc(1, static_cast<size_t>(cls->totalSize)));
  if (!o) return nullptr;
  o->refs = 1;
  o->cls = cls;
  o->serial = ++serial_;
  objects_.insert(o);
  std::vector<ClassInfo*> chain;
  for (ClassInfo* c = cls; c; c = c->super) chain.insert(chain.begin(), c);
  // Constructors run base class first.
  for (ClassInfo* c : chain) {
    if (c->hostInit) c->hostInit(*this, o);
    if (c->record && c->record->constructor)
      reinterpret_cast<void (*)(ObjectValue*)>(const_cast<void*>(c->record->constructor))(o);
  }
  return o;
}

Object Host::newObject(std::string_view className) {
  ObjectValue* o = newInstance(std::string(className).c_str());
  if (!o) throw HostError("no class named " + std::string(className));
  return Object::Adopt(o);
}

Object Host::create(std::string_view className, std::vector<Arg> args) {
  Object o = newObject(className);
  if (!args.empty()) invoke(o, o.className(), std::move(args));
  return o;
}

void Host::lockObject(ObjectValue* o) {
  if (!o) return;
  if (!isLiveObject(o)) return fault("lock of a dead object");
  ++o->refs;
}

void Host::unlockObject(ObjectValue* o) {
  if (!o) return;
  if (!isLiveObject(o)) return fault("release of a dead object");
  if (o->dying) {
    // A destructor may lock and release the object around a use; that does not end it again.
    if (o->refs <= 0) return fault("release of an object whose destructors run");
    --o->refs;
    return;
  }
  if (--o->refs > 0) return;
  destroy(o);
}

void Host::quarantine(void* value, size_t bytes) {
  quarantine_.emplace_back(value, bytes);
  quarantineBytes_ += bytes;
  while (quarantine_.size() > kQuarantine || (quarantineBytes_ > kQuarantineBytes && quarantine_.size() > 1)) {
    std::free(quarantine_.front().first);
    quarantineBytes_ -= quarantine_.front().second;
    quarantine_.pop_front();
  }
}

void Host::destroy(ObjectValue* o) {
  o->dying = 1;
  // Destructors run subclass first; each releases what its own area holds.
  for (ClassInfo* c = o->cls; c; c = c->super) {
    if (c->record && c->record->destructor)
      reinterpret_cast<void (*)(ObjectValue*)>(const_cast<void*>(c->record->destructor))(o);
    if (c->hostFinalize) c->hostFinalize(*this, o);
  }
  if (o->refs > 0) fault("a " + o->cls->name + " object kept a reference to itself in its destructor");
  delete o->payload;
  o->payload = nullptr;
  objects_.erase(o);
  baselineObjects_.erase(o);
  quarantine(o, sizeof(ObjectValue));
}

// --- MemoryBlock ---

void Host::installHostClasses() {
  ClassInfo& block = addHostClass("MemoryBlock");
  block.hostFinalize = [](Host&, ObjectValue* o) {
    if (o->ownsData) std::free(o->data);
    o->data = nullptr;
  };
  InstallMemoryBlockMembers(*this);
  InstallFolderItem(*this);
  InstallMoviePlayer(*this);
}

ObjectValue* Host::newBlock(int32_t size) {
  if (size < 0) return nullptr;
  void* data = std::calloc(static_cast<size_t>(size) + 1, 1);
  if (!data) return nullptr;
  ObjectValue* o = newInstance("MemoryBlock");
  o->ownsData = 1;
  o->size = size;
  o->data = static_cast<uint8_t*>(data);
  return o;
}

ObjectValue* Host::ptrToBlock(void* address) {
  ObjectValue* o = newInstance("MemoryBlock");
  o->ownsData = 0;
  o->size = 0;
  o->data = static_cast<uint8_t*>(address);
  return o;
}

Object Host::newMemoryBlock(int32_t size) {
  ObjectValue* o = newBlock(size);
  if (!o) throw HostError("cannot make a MemoryBlock of " + std::to_string(size) + " bytes");
  return Object::Adopt(o);
}

Object Host::memoryBlockView(void* address, int32_t size) {
  Object o = Object::Adopt(ptrToBlock(address));
  o.get()->size = size;
  return o;
}

// --- accounting ---

void Host::markBaseline() {
  baselineStrings_ = strings_;
  baselineObjects_ = objects_;
}

std::string Host::accountingReport() const {
  std::ostringstream out;
  for (const std::string& f : faults_) out << "fault: " << f << "\n";
  size_t shown = 0;
  for (StringValue* s : strings_) {
    if (baselineStrings_.count(s)) continue;
    if (++shown > 20) { out << "...\n"; break; }
    std::string text(reinterpret_cast<const char*>(s->textBefore + 1), static_cast<size_t>(std::min(s->length, 40)));
    out << "live string #" << s->serial << " refs " << s->refs << " length " << s->length << " \"" << text << "\"\n";
  }
  shown = 0;
  for (ObjectValue* o : objects_) {
    if (baselineObjects_.count(o)) continue;
    if (++shown > 20) { out << "...\n"; break; }
    out << "live object #" << o->serial << " " << o->cls->name << " refs " << o->refs << "\n";
  }
  return out.str();
}

}  // namespace xolmhost
