// Components by type and subtype: the instances that OpenDefaultComponent makes and
// CloseComponent disposes of. Each instance carries the state of its kind of component.
#pragma once

#include "qtlayer/dispatch.h"

// The standard sound dialog's settings, in the widths SCSetInfo and SCGetInfo exchange.
struct StandardSoundSettings {
  uint32_t sampleRate = 44100u << 16;  // unsigned 16.16
  int16_t sampleSize = 16;
  int16_t numChannels = 2;
  OSType compression = kTwosComplement;
};

// The standard image dialog's settings, and the compression sequence it runs with them.
struct StandardImageSettings {
  CodecType codecType = 0x72617720;  // 'raw '
  int16_t depth = 16;
  CodecQ spatialQuality = codecNormalQuality;
  CodecQ temporalQuality = codecNormalQuality;
  Fixed frameRate = 0;
  int32_t keyFrameRate = 16;
};
struct StandardImageRun {
  ImageSequence sequence = 0;
  ImageDescriptionHandle description = nullptr;  // the sequence's, owned by the component
  Handle data = nullptr;                         // receives each compressed frame
};

struct QTLComponent {
  OSType type = 0;
  OSType subType = 0;
  StandardSoundSettings sound;  // StandardCompressionType / StandardCompressionSubTypeSound
  StandardImageSettings image;  // StandardCompressionType / StandardCompressionSubType
  StandardImageRun imageRun;
  // Set by the component's own code at the top of the library while the instance holds
  // resources of other wings; CloseComponent calls it before the instance goes.
  void (*releaseResources)(QTLComponent& component) noexcept = nullptr;
};

namespace qtl {

// A subtype of 0 takes the first component of the type.
ComponentInstance QTL_CALL OpenDefaultComponent(OSType componentType,
                                                OSType componentSubType) noexcept;
OSErr QTL_CALL CloseComponent(ComponentInstance ci) noexcept;

// The instance if it is open; null for anything else.
QTLComponent* LiveComponent(ComponentInstance ci) noexcept;
// The instance if it is open and of this type and subtype; null for anything else.
QTLComponent* LiveComponentOf(ComponentInstance ci, OSType type, OSType subType) noexcept;

}  // namespace qtl
