// ParseSndHeader: the sampled sound of a 'snd ' resource held in a handle.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

OSErr QTL_CALL ParseSndHeader(Handle sndHandle, SoundComponentData* sndInfo, uint32_t* numFrames,
                              uint32_t* dataOffset) noexcept;

}  // namespace qtl
