// Image compression: the largest compressed size of a frame, and compression sequences, which
// compress frames of one size with one codec one after another and describe them in an image
// description (86 bytes in native byte order, then the codec's extension atoms as a movie file
// holds them). A sequence lives from CompressSequenceBegin to CDSequenceEnd, which ends it through
// EndCompressionSequence.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

OSErr QTL_CALL GetMaxCompressionSize(PixMapHandle src, const Rect* srcRect, int16_t colorDepth,
                                     CodecQ quality, CodecType cType, CompressorComponent codec,
                                     int32_t* size) noexcept;
OSErr QTL_CALL CompressSequenceBegin(ImageSequence* seqID, PixMapHandle src, PixMapHandle prev,
                                     const Rect* srcRect, const Rect* prevRect, int16_t colorDepth,
                                     CodecType cType, CompressorComponent codec,
                                     CodecQ spatialQuality, CodecQ temporalQuality,
                                     int32_t keyFrameRate, CTabHandle ctable, CodecFlags flags,
                                     ImageDescriptionHandle desc) noexcept;
OSErr QTL_CALL CompressSequenceFrame(ImageSequence seqID, PixMapHandle src, const Rect* srcRect,
                                     CodecFlags flags, Ptr data, int32_t* dataSize,
                                     uint8_t* similarity, void* asyncCompletionProc) noexcept;
// Ends a compression sequence; paramErr for a number that is not one.
OSErr EndCompressionSequence(ImageSequence seqID) noexcept;

// For the standard compression dialog: the largest compressed frame of a running sequence.
int32_t SequenceMaxCompressedSize(ImageSequence seqID) noexcept;

}  // namespace qtl
