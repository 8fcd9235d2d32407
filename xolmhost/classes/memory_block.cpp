// The host's MemoryBlock class: blocks that own their bytes and views of bytes owned elsewhere.
#include <cstdlib>

#include "xolmhost/classes/memory_block.h"
#include "xolmhost/host.h"

namespace xolmhost {

void InstallMemoryBlock(Host& host) {
  ClassInfo& block = host.addHostClass("MemoryBlock");
  block.hostFinalize = [](Host&, ObjectValue* o) {
    if (o->ownsData) std::free(o->data);
    o->data = nullptr;
  };
}

ObjectValue* Host::newBlock(int32_t size) {
  if (size < 0) return nullptr;
  void* data = std::calloc(static_cast<size_t>(size) + 1, 1);
  if (!data) return nullptr;
  ObjectValue* o = newInstance("MemoryBlock");
  if (!o) {
    std::free(data);
    return nullptr;
  }
  o->ownsData = 1;
  o->size = size;
  o->data = static_cast<uint8_t*>(data);
  return o;
}

ObjectValue* Host::ptrToBlock(void* address) {
  ObjectValue* o = newInstance("MemoryBlock");
  if (!o) return nullptr;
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
  if (o.isNil()) throw HostError("cannot make a MemoryBlock view");
  o.get()->size = size;
  return o;
}

}  // namespace xolmhost
