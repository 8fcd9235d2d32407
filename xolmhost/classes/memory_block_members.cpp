// MemoryBlock members of the host itself. Offsets are checked against the block's size, so a
// script cannot read or write outside the bytes of a block.
#include "xolmhost/classes/memory_block_members.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "xolmhost/host.h"

namespace xolmhost {
namespace {

// Gives a block made without bytes (New MemoryBlock) its own zero-filled storage.
Value Construct(Host&, const Object& self, std::vector<Value>& args) {
  int32_t size = args.at(0).i();
  if (size < 0) throw HostError("MemoryBlock size " + std::to_string(size) + " is negative");
  ObjectValue* o = self.get();
  void* data = std::calloc(static_cast<size_t>(size) + 1, 1);
  if (!data) throw HostError("cannot allocate a MemoryBlock of " + std::to_string(size) + " bytes");
  if (o->ownsData) std::free(o->data);
  o->data = static_cast<uint8_t*>(data);
  o->size = size;
  o->ownsData = 1;
  return Value{};
}

Value Size(Host&, const Object& self, std::vector<Value>&) { return Value{self.get()->size}; }

// Resizes a block that owns its bytes, keeping the common part and zero-filling the rest.
void SetSize(Host&, const Object& self, std::vector<Value>&, const Value& v) {
  ObjectValue* o = self.get();
  int32_t size = v.i();
  if (size < 0) throw HostError("MemoryBlock size " + std::to_string(size) + " is negative");
  if (!o->ownsData && o->data) throw HostError("cannot resize a MemoryBlock that views other bytes");
  auto* data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size) + 1, 1));
  if (!data) throw HostError("cannot allocate a MemoryBlock of " + std::to_string(size) + " bytes");
  if (o->data) std::memcpy(data, o->data, static_cast<size_t>(std::min(size, o->size)));
  std::free(o->data);
  o->data = data;
  o->size = size;
  o->ownsData = 1;
}

uint8_t* ByteAt(const Object& self, const Value& offset) {
  ObjectValue* o = self.get();
  int32_t at = offset.i();
  if (at < 0 || at >= o->size || !o->data)
    throw HostError("MemoryBlock offset " + std::to_string(at) + " outside 0.." + std::to_string(o->size - 1));
  return o->data + at;
}

Value GetByte(Host&, const Object& self, std::vector<Value>& args) {
  return Value{static_cast<int32_t>(*ByteAt(self, args.at(0)))};
}

void SetByte(Host&, const Object& self, std::vector<Value>& args, const Value& v) {
  *ByteAt(self, args.at(0)) = static_cast<uint8_t>(v.i());
}

}  // namespace

void InstallMemoryBlockMembers(Host& host) {
  host.addNativeMethod("MemoryBlock", "MemoryBlock(size as Integer)", Construct);
  host.addNativeProperty("MemoryBlock", "Size", "Integer", Size, SetSize);
  host.addNativeMethod("MemoryBlock", "Byte(offset as Integer) as Integer", GetByte, SetByte);
}

}  // namespace xolmhost
