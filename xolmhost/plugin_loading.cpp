// Loading a plug-in and the registration services it calls from XOLMPluginMain, with the
// checks that refuse a malformed record.
#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "xolmhost/dynamic_library.h"
#include "xolmhost/host.h"

namespace xolmhost {
namespace {

void* ResolveThunk(const char* name) {
  Host* host = Host::Active();
  return host ? host->resolve(name) : nullptr;
}

// Libraries whose entry point has run in this process. A later Host that loads one again gets
// the same library and its records with word 5 already written by the earlier registration.
std::set<void*>& RegisteredLibraries() {
  static std::set<void*> libraries;
  return libraries;
}

int64_t AlignUp(int64_t v, int64_t a) { return (v + a - 1) / a * a; }

// The errors of one class record, each under "class NAME: ".
struct RecordErrors {
  std::vector<std::string>& list;
  std::string prefix;
  void add(const std::string& why) { list.push_back(prefix + why); }
};

bool Callable(xolm::FunctionWord w) { return w != nullptr && w != xolm::kFieldAccess; }

// The record's own words: version, the offset word the host writes, sizes and table words.
std::optional<std::string> RecordWordsFault(const ClassRecord& r, bool registeredBefore) {
  if (r.version != 5) return "record version " + std::to_string(r.version) + ", expected 5";
  if (r.dataOffset != 0 && !registeredBefore) return "instance data offset word is not 0 before registration";
  if (r.dataSize < 0) return "negative instance data size";
  if (r.propertyCount < 0 || (r.propertyCount > 0 && !r.properties)) return "bad property table";
  if (r.methodCount < 0 || (r.methodCount > 0 && !r.methods)) return "bad method table";
  return std::nullopt;
}

// A new class: its area follows the superclass's areas (or the object header), 8-aligned.
std::unique_ptr<ClassInfo> NewClass(ClassRecord& r, ClassInfo* super, std::string* why) {
  const int64_t offset = AlignUp(super ? super->totalSize : static_cast<int32_t>(sizeof(ObjectValue)), 8);
  if (offset + r.dataSize > INT32_MAX) {
    *why = "instance data too large";
    return nullptr;
  }
  auto info = std::make_unique<ClassInfo>();
  info->name = r.name;
  info->super = super;
  info->record = &r;
  info->dataSize = r.dataSize;
  info->dataOffset = static_cast<int32_t>(offset);
  info->totalSize = info->dataOffset + r.dataSize;
  return info;
}

// A property record as the host keeps it; a field property must lie inside the class's own
// area (dataSize 0 for an extension, which has none).
std::optional<PropertyInfo> PropertyFrom(const PropertyRecord& pr, int32_t index, ClassInfo* cls,
                                         int32_t dataSize, RecordErrors& errors) {
  std::string name = pr.name ? pr.name : "";
  auto type = pr.type ? ParseType(pr.type) : std::nullopt;
  if (name.empty() || !type) {
    errors.add("property " + std::to_string(index + 1) + " has no valid name or type");
    return std::nullopt;
  }
  if (pr.flags & ~0x7) {
    errors.add("property " + name + " has unknown flags");
    return std::nullopt;
  }
  PropertyInfo p;
  p.name = name;
  p.type = *type;
  p.flags = pr.flags;
  p.owner = cls;
  p.record = &pr;
  p.param = pr.param;
  if (pr.getter == xolm::kFieldAccess) {
    if (pr.setter != nullptr && pr.setter != xolm::kFieldAccess) {
      errors.add("field property " + name + " has a setter function");
      return std::nullopt;
    }
    int32_t width = type->kind == Kind::Double ? 8 : type->kind == Kind::Boolean ? 1 : 4;
    if (pr.param < 0 || int64_t{pr.param} + width > dataSize) {
      errors.add("field property " + name + " lies outside the instance data");
      return std::nullopt;
    }
    p.field = true;
    p.writable = pr.setter == xolm::kFieldAccess;
    return p;
  }
  if (!Callable(pr.getter)) {
    errors.add("property " + name + " has no getter");
    return std::nullopt;
  }
  if (pr.setter == xolm::kFieldAccess) {
    errors.add("accessor property " + name + " has a field setter");
    return std::nullopt;
  }
  p.getter = pr.getter;
  p.setter = pr.setter;
  p.writable = pr.setter != nullptr;
  return p;
}

std::optional<MethodInfo> MethodFrom(const MethodRecord& mr, int32_t index, RecordErrors& errors) {
  std::string error;
  auto decl = mr.declaration ? ParseDeclaration(mr.declaration, &error) : std::nullopt;
  if (!decl) {
    errors.add("method " + std::to_string(index + 1) + ": " + (mr.declaration ? error : "no declaration"));
    return std::nullopt;
  }
  if (!mr.function) {
    errors.add("method " + decl->name + " has no function");
    return std::nullopt;
  }
  if (mr.setter && !decl->result) {
    errors.add("assignable method " + decl->name + " has no value type");
    return std::nullopt;
  }
  MethodInfo m;
  m.decl = *decl;
  m.function = mr.function;
  m.setter = mr.setter;
  m.record = &mr;
  return m;
}

}  // namespace

// --- plug-ins ---

Plugin& Host::load(const std::string& path, bool freshCopy) {
  std::string file = path;
  if (freshCopy) {
    file = PrivateCopyOf(path);
    if (file.empty()) throw HostError("cannot make a private copy of " + path);
    tempCopies_.push_back(file);
  }
  // Always a path: a bare name would go to the dynamic loader's search path instead.
  if (!std::filesystem::path(file).has_parent_path()) file = "./" + file;
  std::string error;
  void* handle = OpenLibrary(file, error);
  if (!handle) throw HostError(path + ": not a loadable plug-in: " + error);
  using Main = void (*)(void* (*)(const char*));
  auto main = reinterpret_cast<Main>(LibrarySymbol(handle, "XOLMPluginMain"));
  if (!main) throw NotAPlugin(path + ": not a plug-in (it exports no XOLMPluginMain)");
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
  const char* what = extension ? "class extension" : "class";
  if (!r || !r->name) return loading_->errors.push_back(std::string(what) + " record without a name");
  RecordErrors errors{loading_->errors, std::string(what) + " " + r->name + ": "};
  if (auto why = RecordWordsFault(*r, loading_->registeredBefore)) return errors.add(*why);

  ClassInfo* cls = nullptr;
  if (extension) {
    cls = findClass(r->name);
    if (!cls || !cls->hostClass) return errors.add("extends no host class of that name");
    if (r->superName || r->dataSize != 0 || r->constructor || r->destructor)
      return errors.add("an extension has no superclass, instance data, constructor or destructor");
  } else {
    if (findClass(r->name)) return errors.add("a class of that name is already registered");
    ClassInfo* super = r->superName ? findClass(r->superName) : nullptr;
    if (r->superName && !super) return errors.add(std::string("superclass ") + r->superName + " is not registered");
    std::string why;
    std::unique_ptr<ClassInfo> info = NewClass(*r, super, &why);
    if (!info) return errors.add(why);
    cls = info.get();
    classes_.push_back(std::move(info));
  }

  for (int32_t i = 0; i < r->propertyCount; ++i)
    if (auto p = PropertyFrom(r->properties[i], i, cls, extension ? 0 : r->dataSize, errors))
      cls->properties.push_back(std::move(*p));
  for (int32_t i = 0; i < r->methodCount; ++i)
    if (auto m = MethodFrom(r->methods[i], i, errors)) cls->methods.push_back(std::move(*m));
  methodIndex_.clear();
  if (extension) cls->extensions.push_back(r);
  else r->dataOffset = cls->dataOffset;
  loading_->registrations.push_back({extension ? Registration::Extension : Registration::Class, 0, nullptr, r});
}

}  // namespace xolmhost
