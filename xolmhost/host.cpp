// The reference host's core: the active host, the configurable resolver, faults, and the
// table of host classes that extensions attach to. Loading and registration are in
// plugin_loading.cpp, strings and objects with their accounting in accounting.cpp, the
// host classes in classes/ (installed by host_classes.cpp).
#include "xolmhost/host.h"

#include <cstdio>
#include <cstdlib>

namespace xolmhost {
namespace {

Host* g_current = nullptr;

}  // namespace

Host::Host() : previous_(g_current) {
  g_current = this;
  installCoreServices();
  installHostClasses();
}

Host::~Host() {
  const std::string report = accountingReport();
  if (!report.empty()) std::fprintf(stderr, "xolmhost: accounting at shutdown is not clean:\n%s", report.c_str());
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
  if (!report.empty()) std::abort();
}

Host& Host::Current() {
  if (!g_current) throw HostError("no host is alive");
  return *g_current;
}
Host* Host::Active() noexcept { return g_current; }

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

void Host::serviceFault(const char* service, const char* what) noexcept {
  try {
    fault(std::string(service) + ": " + what);
  } catch (...) {
    // No memory even to record it: the run cannot be trusted any more.
    std::fprintf(stderr, "xolmhost: %s: %s\n", service, what);
    std::abort();
  }
}

// --- host classes ---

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

}  // namespace xolmhost
