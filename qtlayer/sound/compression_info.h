// Compression information: the packet figures of a sound format for a channel count.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

OSErr QTL_CALL GetCompressionInfo(int16_t compressionID, OSType format, int16_t numChannels,
                                  int16_t sampleSize, CompressionInfo* cp) noexcept;

}  // namespace qtl
