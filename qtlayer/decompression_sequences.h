// Decompression sequences: the image compression routines through which a caller renders
// frames of a two-source effect into a port. A sequence is begun with the effect's image
// description (its compressor type names the effect) and the effect description's bytes; its
// sources are data sources whose pixels are read when their data is set; each frame is rendered
// at the time its frame time record gives. Sequences and data sources are numbered from 1;
// numbers of ended sequences are refused (paramErr), never followed.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

OSErr QTL_CALL DecompressSequenceBeginS(ImageSequence* seqID, ImageDescriptionHandle desc, Ptr data,
                                        int32_t dataSize, CGrafPtr port, GDHandle gdh, const Rect* srcRect,
                                        MatrixRecordPtr matrix, int16_t mode, RgnHandle mask, CodecFlags flags,
                                        CodecQ accuracy, DecompressorComponent codec) noexcept;
OSErr QTL_CALL CDSequenceNewDataSource(ImageSequence seqID, ImageSequenceDataSource* sourceID, OSType sourceType,
                                       int32_t sourceInputNumber, Handle dataDescription, void* transferProc,
                                       void* refCon) noexcept;
OSErr QTL_CALL CDSequenceSetSourceData(ImageSequenceDataSource sourceID, void* data, int32_t dataSize) noexcept;
OSErr QTL_CALL CDSequenceSetTimeBase(ImageSequence seqID, TimeBase base) noexcept;
OSErr QTL_CALL DecompressSequenceFrameWhen(ImageSequence seqID, Ptr data, int32_t dataSize, CodecFlags inFlags,
                                           CodecFlags* outFlags, void* asyncCompletionProc,
                                           const ICMFrameTimeRecord* frameTime) noexcept;
OSErr QTL_CALL CDSequenceEnd(ImageSequence seqID) noexcept;

}  // namespace qtl
