// The standard settings dialog component (StandardCompressionType). Its sound subtype keeps a
// sample rate, sample size, channel count and compression; SCRequestImageSettings shows them to
// the dialog responder as "Sound Settings" with the names rate, size, channels and compression.
// Confirmed settings replace the preset only when a dialog could have offered them: a rate in
// (0, 65536), 1 to 32767 channels, a known format; 'twos' and 'sowt' at 8 or 16 bits, every
// other format at the one size it decodes to (which it takes). The image subtype's settings are
// standard_image_compression's.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

ComponentResult QTL_CALL SCSetInfo(ComponentInstance ci, OSType infoType, void* info) noexcept;
ComponentResult QTL_CALL SCGetInfo(ComponentInstance ci, OSType infoType, void* info) noexcept;
ComponentResult QTL_CALL SCRequestImageSettings(ComponentInstance ci) noexcept;

inline constexpr char kSoundSettingsDialog[] = "Sound Settings";

}  // namespace qtl
