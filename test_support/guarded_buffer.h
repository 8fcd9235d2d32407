// A buffer whose last byte is followed by a page the process may not touch, so that a write
// past its end faults at once, also from code the sanitizers do not see (the assembly of the
// media libraries). Its start is aligned only as its size makes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xolm::testing {

class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t size);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void* mapping_ = nullptr;
  size_t mappingSize_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace xolm::testing
