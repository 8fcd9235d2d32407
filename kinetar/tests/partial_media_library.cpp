// A stand-in for the media library that lacks its dispatcher: two of the three entry points a
// caller binds. kinetar must release it and go on as without a library.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t _CallComponentFunctionWithStorage(
    void*, void*, void*) {
  return -2070;
}
extern "C" __attribute__((visibility("default"))) int32_t _CallComponent(void*, void*) {
  return -2070;
}
