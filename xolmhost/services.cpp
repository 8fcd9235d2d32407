// The core host services a plug-in reaches through its resolver: registration, strings,
// objects and memory blocks. Each runs through Serve (service_entry.h).
#include "xolmhost/host.h"
#include "xolmhost/service_entry.h"

namespace xolmhost {
namespace {

void RegisterPluginVersion(int32_t version) {
  ServeVoid("RegisterPluginVersion", [&](Host& h) { h.registerVersion(version); });
}
void PluginRegisterMethod(const MethodRecord* record) {
  ServeVoid("PluginRegisterMethod", [&](Host& h) { h.registerMethod(record); });
}
void PluginRegisterClassExtension(ClassRecord* record) {
  ServeVoid("PluginRegisterClassExtension", [&](Host& h) { h.registerClass(record, true); });
}
void PluginRegisterClass(ClassRecord* record) {
  ServeVoid("PluginRegisterClass", [&](Host& h) { h.registerClass(record, false); });
}
StringValue* XOLMBuildString(const void* bytes, int32_t length) {
  return Serve("XOLMBuildString", static_cast<StringValue*>(nullptr),
               [&](Host& h) { return h.buildString(bytes, length); });
}
void XOLMLockString(StringValue* s) {
  ServeVoid("XOLMLockString", [&](Host& h) { h.lockString(s); });
}
void XOLMUnlockString(StringValue* s) {
  ServeVoid("XOLMUnlockString", [&](Host& h) { h.unlockString(s); });
}
void XOLMLockObject(ObjectValue* o) {
  ServeVoid("XOLMLockObject", [&](Host& h) { h.lockObject(o); });
}
void XOLMUnlockObject(ObjectValue* o) {
  ServeVoid("XOLMUnlockObject", [&](Host& h) { h.unlockObject(o); });
}
ObjectValue* PluginNewInstance(const char* className) {
  return Serve("PluginNewInstance", static_cast<ObjectValue*>(nullptr),
               [&](Host& h) { return h.newInstance(className); });
}
ObjectValue* NewMemoryBlockService(int32_t size) {
  return Serve("newMemoryBlock", static_cast<ObjectValue*>(nullptr), [&](Host& h) { return h.newBlock(size); });
}
ObjectValue* PtrToMemoryBlock(void* address) {
  return Serve("PtrToMemoryBlock", static_cast<ObjectValue*>(nullptr),
               [&](Host& h) { return h.ptrToBlock(address); });
}
const char* StringGetCString(StringValue* s) {
  return Serve("StringGetCString", static_cast<const char*>(nullptr), [&](Host& h) { return h.cString(s); });
}

}  // namespace

void Host::installCoreServices() {
  auto add = [this](const char* name, auto* fn) { services_[name] = reinterpret_cast<void*>(fn); };
  add("RegisterPluginVersion", &RegisterPluginVersion);
  add("PluginRegisterMethod", &PluginRegisterMethod);
  add("PluginRegisterClassExtension", &PluginRegisterClassExtension);
  add("PluginRegisterClass", &PluginRegisterClass);
  add("XOLMBuildString", &XOLMBuildString);
  add("XOLMLockString", &XOLMLockString);
  add("XOLMUnlockString", &XOLMUnlockString);
  add("XOLMLockObject", &XOLMLockObject);
  add("XOLMUnlockObject", &XOLMUnlockObject);
  add("PluginNewInstance", &PluginNewInstance);
  add("newMemoryBlock", &NewMemoryBlockService);
  add("PtrToMemoryBlock", &PtrToMemoryBlock);
  add("StringGetCString", &StringGetCString);
}

}  // namespace xolmhost
