// The numbers of image sequences: compression sequences (codecs/) and decompression sequences (the
// effects at the top) share them, so that CDSequenceEnd, which ends either kind, finds one
// sequence for a number.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

// A number no sequence made before has had: 1, 2, ... (2^31 - 1 sequences before it would wrap).
ImageSequence NewSequenceNumber() noexcept;

}  // namespace qtl
