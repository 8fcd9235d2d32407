// Sample descriptions cross the routine table in native byte order (the structures of
// dispatch.h) and are kept in the model as the file's big-endian bytes. The fixed fields of the
// media's description layout are converted; every byte after them (extension atoms, codec data)
// is kept as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qtlayer/dispatch.h"

namespace qtl {

// Converts a native description of `size` bytes to the file's byte order.
std::vector<uint8_t> DescriptionToFileOrder(OSType mediaType, const uint8_t* native, size_t size);
// Converts the file's bytes of a description to native order.
std::vector<uint8_t> DescriptionToNativeOrder(OSType mediaType, const std::vector<uint8_t>& file);

}  // namespace qtl
