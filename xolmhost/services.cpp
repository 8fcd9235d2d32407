// The host services a plug-in reaches through its resolver. Each is a plain cdecl function
// working on the current host; none lets an exception escape into plug-in code.
#include <cstring>

#include "xolmhost/host.h"

namespace xolmhost {
namespace {

Host& H() { return Host::Current(); }

void RegisterPluginVersion(int32_t version) {
  if (!H().serviceCall("RegisterPluginVersion")) H().registerVersion(version);
}
void PluginRegisterMethod(const MethodRecord* record) {
  if (!H().serviceCall("PluginRegisterMethod")) H().registerMethod(record);
}
void PluginRegisterClassExtension(ClassRecord* record) {
  if (!H().serviceCall("PluginRegisterClassExtension")) H().registerClass(record, true);
}
void PluginRegisterClass(ClassRecord* record) {
  if (!H().serviceCall("PluginRegisterClass")) H().registerClass(record, false);
}
StringValue* XOLMBuildString(const void* bytes, int32_t length) {
  if (H().serviceCall("XOLMBuildString")) return nullptr;
  return H().buildString(bytes, length);
}
void XOLMLockString(StringValue* s) {
  if (!H().serviceCall("XOLMLockString")) H().lockString(s);
}
void XOLMUnlockString(StringValue* s) {
  if (!H().serviceCall("XOLMUnlockString")) H().unlockString(s);
}
void XOLMLockObject(ObjectValue* o) {
  if (!H().serviceCall("XOLMLockObject")) H().lockObject(o);
}
void XOLMUnlockObject(ObjectValue* o) {
  if (!H().serviceCall("XOLMUnlockObject")) H().unlockObject(o);
}
ObjectValue* PluginNewInstance(const char* className) {
  if (H().serviceCall("PluginNewInstance")) return nullptr;
  return H().newInstance(className);
}
ObjectValue* NewMemoryBlockService(int32_t size) {
  if (H().serviceCall("newMemoryBlock")) return nullptr;
  return H().newBlock(size);
}
ObjectValue* PtrToMemoryBlock(void* address) {
  if (H().serviceCall("PtrToMemoryBlock")) return nullptr;
  return H().ptrToBlock(address);
}
const char* StringGetCString(StringValue* s) {
  if (H().serviceCall("StringGetCString")) return nullptr;
  return H().cString(s);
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
