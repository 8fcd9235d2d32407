// Components by type and subtype: the instances that OpenDefaultComponent makes and
// CloseComponent disposes of. Each instance carries the state of its kind of component.
#pragma once

#include "qtlayer/dispatch.h"
#include "qtlayer/core/reference_storage.h"

// The standard sound dialog's settings, in the widths SCSetInfo and SCGetInfo exchange.
struct StandardSoundSettings {
  uint32_t sampleRate = 44100u << 16;  // unsigned 16.16
  int16_t sampleSize = 16;
  int16_t numChannels = 2;
  OSType compression = kTwosComplement;
};

struct QTLComponent : qtl::NeverReusedStorage {
  OSType type = 0;
  OSType subType = 0;
  StandardSoundSettings sound;  // StandardCompressionType / StandardCompressionSubTypeSound
};

namespace qtl {

// A subtype of 0 takes the first component of the type.
ComponentInstance QTL_CALL OpenDefaultComponent(OSType componentType,
                                                OSType componentSubType) noexcept;
OSErr QTL_CALL CloseComponent(ComponentInstance ci) noexcept;

// The instance if it is open; null for anything else.
QTLComponent* LiveComponent(ComponentInstance ci) noexcept;

}  // namespace qtl
