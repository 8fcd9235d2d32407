// The standard image compression dialog component (StandardCompressionType,
// StandardCompressionSubType): compression settings that the user picks through the dialog
// responder ("Compression Settings": codec, depth, quality, keyframes, rate), and a compression
// sequence run with them. Confirmed settings replace the preset only when the dialog could have
// offered them: a codec this build compresses ("raw", "jpeg", "png", "avc1", "mp4v"), a depth the
// codec takes (raw 16, 24 or 32; png 24 or 32; the others 24), a quality of 0 to 1023, a key frame
// rate of 0 or more and a frame rate from 0 (as the frames come) to below 65536.
#pragma once

#include "qtlayer/dispatch.h"

struct QTLComponent;

namespace qtl {

ComponentResult QTL_CALL SCRequestSequenceSettings(ComponentInstance ci) noexcept;
ComponentResult QTL_CALL SCCompressSequenceBegin(ComponentInstance ci, PixMapHandle src,
                                                 const Rect* srcRect,
                                                 ImageDescriptionHandle* desc) noexcept;
ComponentResult QTL_CALL SCCompressSequenceFrame(ComponentInstance ci, PixMapHandle src,
                                                 const Rect* srcRect, Handle* data,
                                                 int32_t* dataSize, int16_t* notSyncFlag) noexcept;
ComponentResult QTL_CALL SCCompressSequenceEnd(ComponentInstance ci) noexcept;

// SCGetInfo / SCSetInfo of an image component: "sptl" and "tprl".
ComponentResult ExchangeImageInfo(QTLComponent& component, OSType infoType, void* info, bool set);
// Ends the component's sequence and frees what belongs to it (CloseComponent).
void EndImageSequence(QTLComponent& component) noexcept;

inline constexpr char kCompressionSettingsDialog[] = "Compression Settings";

}  // namespace qtl
