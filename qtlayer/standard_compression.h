// The standard settings dialog component (StandardCompressionType). Its sound subtype keeps a
// sample rate, sample size, channel count and compression; SCRequestImageSettings shows them to
// the dialog responder as "Sound Settings" with the names rate, size, channels and compression.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

ComponentResult QTL_CALL SCSetInfo(ComponentInstance ci, OSType infoType, void* info) noexcept;
ComponentResult QTL_CALL SCGetInfo(ComponentInstance ci, OSType infoType, void* info) noexcept;
ComponentResult QTL_CALL SCRequestImageSettings(ComponentInstance ci) noexcept;

inline constexpr char kSoundSettingsDialog[] = "Sound Settings";

}  // namespace qtl
