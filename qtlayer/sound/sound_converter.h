// The sound converter routines of the table: decode the input format to interleaved doubles,
// average or repeat channels, change the rate, encode to the output format.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

OSErr QTL_CALL SoundConverterOpen(const SoundComponentData* inputFormat,
                                  const SoundComponentData* outputFormat,
                                  SoundConverter* sc) noexcept;
OSErr QTL_CALL SoundConverterClose(SoundConverter sc) noexcept;
OSErr QTL_CALL SoundConverterGetBufferSizes(SoundConverter sc, uint32_t inputBytesTarget,
                                            uint32_t* inputFrames, uint32_t* inputBytes,
                                            uint32_t* outputBytes) noexcept;
OSErr QTL_CALL SoundConverterBeginConversion(SoundConverter sc) noexcept;
OSErr QTL_CALL SoundConverterConvertBuffer(SoundConverter sc, const void* inputPtr,
                                           uint32_t inputFrames, void* outputPtr,
                                           uint32_t* outputFrames, uint32_t* outputBytes) noexcept;
OSErr QTL_CALL SoundConverterEndConversion(SoundConverter sc, void* outputPtr,
                                           uint32_t* outputFrames, uint32_t* outputBytes) noexcept;

}  // namespace qtl
