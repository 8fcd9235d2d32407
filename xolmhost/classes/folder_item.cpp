// FolderItem: a host object holding an absolute native path. The path string handed to plug-ins
// by XOLMpathFromFolderItem is kept by the object itself (the caller does not release it), made on
// the first request and released with the object.
#include "xolmhost/classes/folder_item.h"
#include "xolmhost/service_entry.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "xolmhost/host.h"

namespace xolmhost {
namespace {

namespace fs = std::filesystem;

struct FolderItemPayload : NativePayload {
  std::string path;
  String pathString;  // made for XOLMpathFromFolderItem, owned by the item
};

FolderItemPayload* PayloadOf(const ObjectValue* o) {
  return o ? dynamic_cast<FolderItemPayload*>(o->payload) : nullptr;
}

bool IsFolderItem(const Object& o) { return !o.isNil() && o.isA("FolderItem"); }

// The plug-in service: the item's path as a host string the item keeps; nil for nil, for an
// object that is no FolderItem, or for an item without a path.
StringValue* XOLMpathFromFolderItem(ObjectValue* item) {
  return Serve("XOLMpathFromFolderItem", static_cast<StringValue*>(nullptr), [&](Host& host) -> StringValue* {
    if (!item) return nullptr;
    if (!host.isLiveObject(item)) {
      host.fault("XOLMpathFromFolderItem of a dead object");
      return nullptr;
    }
    FolderItemPayload* payload = PayloadOf(item);
    if (!payload || payload->path.empty()) return nullptr;
    if (payload->pathString.isNil()) payload->pathString = host.str(payload->path);
    return payload->pathString.get();
  });
}

Value NativePath(Host& host, const Object& self, std::vector<Value>&) {
  return Value{host.str(FolderItemPath(self))};
}

Value Exists(Host&, const Object& self, std::vector<Value>&) {
  std::string path = FolderItemPath(self);
  std::error_code ec;
  return Value{!path.empty() && fs::exists(path, ec)};
}

// Bytes of a regular file; 0 for a folder or a missing item (clamped to the Integer range).
Value Length(Host&, const Object& self, std::vector<Value>&) {
  std::string path = FolderItemPath(self);
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return Value{0};
  uintmax_t size = fs::file_size(path, ec);
  if (ec) return Value{0};
  constexpr uintmax_t kMax = std::numeric_limits<int32_t>::max();
  return Value{static_cast<int32_t>(size > kMax ? kMax : size)};
}

// Removes a file or an empty folder; nothing happens when the item does not exist.
Value Delete(Host&, const Object& self, std::vector<Value>&) {
  std::string path = FolderItemPath(self);
  std::error_code ec;
  if (!path.empty()) fs::remove(path, ec);
  return Value{};
}

Value GetFolderItem(Host& host, const Object&, std::vector<Value>& args) {
  std::string path = args.at(0).bytes();
  if (path.empty()) return Value{Object{}};
  return Value{host.folderItem(path)};
}

}  // namespace

std::string FolderItemPath(const Object& item) {
  if (!IsFolderItem(item)) return {};
  FolderItemPayload* payload = PayloadOf(item.get());
  return payload ? payload->path : std::string();
}

Object Host::folderItem(const std::string& path) {
  Object item = newObject("FolderItem");
  auto payload = new FolderItemPayload;
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(path), ec);
  payload->path = ec ? path : absolute.lexically_normal().string();
  item.get()->payload = payload;
  return item;
}

void InstallFolderItem(Host& host) {
  host.addHostClass("FolderItem");
  host.addNativeProperty("FolderItem", "NativePath", "String", NativePath);
  host.addNativeProperty("FolderItem", "Exists", "Boolean", Exists);
  host.addNativeProperty("FolderItem", "Length", "Integer", Length);
  host.addNativeMethod("FolderItem", "Delete()", Delete);
  host.addNativeGlobal("GetFolderItem(path as String) as FolderItem", GetFolderItem);
  host.addService("XOLMpathFromFolderItem", reinterpret_cast<void*>(&XOLMpathFromFolderItem));
}

}  // namespace xolmhost
