// Two-source transition effects between host pictures: QTEffect (an effect type and its
// description, made by GetQTSMPTEEffect and GetQTCrossFadeEffect) and QTEffectSequence, which
// renders the effect between two pictures frame by frame through a decompression sequence into
// a 24-bit world and hands each rendered frame out as a host picture (Image, at Frame).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/records.h"
#include "host/values.h"
#include "qtlayer/dispatch.h"

namespace kinetar {

extern xolm::ClassRecord kEffectClass;
extern xolm::ClassRecord kEffectSequenceClass;

struct EffectData {
  OSType effectType;            // 'smpt', 'smp2', 'smp3', 'smp4' or 'dslv'
  QTAtomContainer description;  // owned
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(EffectData) == 8);
#endif

struct EffectSequenceData {
  OSType effectType;
  QTAtomContainer description;             // the sequence's own copy
  ImageDescriptionHandle effectImageDescription;
  ImageSequence sequence;                  // 0 when none
  xolm::ObjectRef pictureA;                // locked, with its description, when its own world is source A
  xolm::ObjectRef pictureB;
  ImageDescriptionHandle sourceDescriptionA;
  ImageDescriptionHandle sourceDescriptionB;
  GWorldPtr worldA;                        // owned unless pictureA is set
  GWorldPtr worldB;
  TimeBase timeBase;
  int32_t frameCount;
  int32_t renderedFrame;                   // the frame resultPicture shows; -1 for none
  int32_t frame;                           // the Frame field property
  GWorldPtr resultWorld;                   // '24BG'
  xolm::ObjectRef resultPicture;           // one reference held
  uint32_t unused;                         // the registered size holds one word more
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(EffectSequenceData) == 68);
static_assert(offsetof(EffectSequenceData, frame) == 52);
static_assert(offsetof(EffectSequenceData, resultPicture) == 60);
#endif
inline constexpr int32_t kEffectSequenceFrameOffset = 52;

// "GetQTSMPTEEffect(Id as integer) As QTEffect": nil for wipe numbers of 0 and below.
xolm::ObjectRef GetQTSMPTEEffect(int32_t id) noexcept;
// "GetQTCrossFadeEffect() As QTEffect"
xolm::ObjectRef GetQTCrossFadeEffect() noexcept;
void DestroyEffect(xolm::ObjectRef self) noexcept;

// "QTEffectSequence(effect as QTEffect, image1 as Picture, image2 as Picture, frames as integer)"
void ConstructEffectSequence(xolm::ObjectRef self, xolm::ObjectRef effect, xolm::ObjectRef image1,
                             xolm::ObjectRef image2, int32_t frames) noexcept;
// Image: the transition at Frame, rendered when Frame changed since the last read; nil for a
// sequence that was never set up.
xolm::ObjectRef EffectSequenceImage(xolm::ObjectRef self) noexcept;
void DestroyEffectSequence(xolm::ObjectRef self) noexcept;

// The atom container of an effect of this type: "what", then "src " 1 and 2 naming 'srcA' and
// 'srcB'. Nil when none can be made; what was inserted so far when an insertion fails.
QTAtomContainer NewEffectDescription(OSType type) noexcept;

}  // namespace kinetar
