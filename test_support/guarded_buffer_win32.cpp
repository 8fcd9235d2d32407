#include <windows.h>

#include <stdexcept>

#include "test_support/guarded_buffer.h"

namespace xolm::testing {

GuardedBuffer::GuardedBuffer(size_t size) : size_(size) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  const size_t pages = (size + page - 1) / page;
  mappingSize_ = (pages + 1) * page;
  mapping_ = VirtualAlloc(nullptr, mappingSize_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (mapping_ == nullptr) throw std::runtime_error("GuardedBuffer: no memory");
  auto* base = static_cast<uint8_t*>(mapping_);
  DWORD previous = 0;
  if (!VirtualProtect(base + pages * page, page, PAGE_NOACCESS, &previous)) {
    VirtualFree(mapping_, 0, MEM_RELEASE);
    throw std::runtime_error("GuardedBuffer: no guard page");
  }
  data_ = base + pages * page - size;
}

GuardedBuffer::~GuardedBuffer() { VirtualFree(mapping_, 0, MEM_RELEASE); }

}  // namespace xolm::testing
