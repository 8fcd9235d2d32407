#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

#include "test_support/guarded_buffer.h"

namespace xolm::testing {

GuardedBuffer::GuardedBuffer(size_t size) : size_(size) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t pages = (size + page - 1) / page;
  mappingSize_ = (pages + 1) * page;
  mapping_ = mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) throw std::runtime_error("GuardedBuffer: no memory");
  auto* base = static_cast<uint8_t*>(mapping_);
  if (mprotect(base + pages * page, page, PROT_NONE) != 0) {
    munmap(mapping_, mappingSize_);
    throw std::runtime_error("GuardedBuffer: no guard page");
  }
  data_ = base + pages * page - size;
}

GuardedBuffer::~GuardedBuffer() { munmap(mapping_, mappingSize_); }

}  // namespace xolm::testing
