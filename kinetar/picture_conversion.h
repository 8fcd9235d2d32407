// How kinetar reads host pictures and makes them: drawing a host picture into the current port,
// offscreen worlds that hold one, and host pictures made from a world or from a picture of the
// media library. Every lockPictureDescription here is paired with one unlockPictureDescription
// before the routine returns, but for the effect source that is a picture's own world: that one
// stays open until ReleaseSourceWorld, for as long as the world is read.
#pragma once

#include "host/values.h"
#include "qtlayer/dispatch.h"

namespace kinetar {

// The kinds of a host picture's description that kinetar reads: what its `data` is.
inline constexpr int32_t kPictureKind = 1;  // a picture of the media library
inline constexpr int32_t kWorldKind = 4;    // an offscreen world holding the pixels
inline constexpr int32_t kBitmapKind = 5;   // a device-independent bitmap

// Draws the host picture into `rect` of the current port, scaled to fill it: kind 1 (a picture)
// and kind 4 (a world) directly, kind 5 (a bitmap) through a converted picture that is killed
// afterwards; other kinds, and nil, draw nothing. The caller has made the target current.
void DrawHostPicture(xolm::ObjectRef picture, const Rect& rect) noexcept;

// A new 32-bit world of `rect`, erased and with the picture drawn into it; its pixels stay
// locked. 32 bits, so that effects made from it show the picture's own colours. The current port and device are as before. Null when no world can be made. The caller
// disposes of it with DisposeGWorld.
GWorldPtr NewWorldFromPicture(xolm::ObjectRef picture, const Rect& rect) noexcept;

// One source of an effect: a kind-4 picture's own world, with the picture locked once for the
// caller and its description left locked, so that the host keeps that world as it is while the
// caller reads it; for any other kind a new world from NewWorldFromPicture that the caller owns,
// and no picture. The caller ends either with ReleaseSourceWorld.
struct SourceWorld {
  GWorldPtr world = nullptr;
  xolm::ObjectRef picture = nullptr;
};
SourceWorld SourceWorldFromPicture(xolm::ObjectRef picture, const Rect& rect) noexcept;
// Unlocks the picture's description and releases the picture, or disposes of the world made for
// the source; nothing for an empty one.
void ReleaseSourceWorld(const SourceWorld& source) noexcept;

// A new host picture (owned by the caller) of the world's pixels, locked for the host's read
// when they are not locked already.
xolm::ObjectRef PictureFromWorld(GWorldPtr world) noexcept;

// A host picture of a media-library picture, through a 32-bit bitmap and XOLMBuildPictureFromDIB,
// locked once for the caller; nil when none can be made. Takes the picture over and kills it, on
// every path, so that a frame read per call does not leave its picture behind.
xolm::ObjectRef HostPictureFromQtPicture(PicHandle picture) noexcept;
// The same of a bitmap of the media library: takes it over and disposes of it on every path.
xolm::ObjectRef HostPictureFromDIB(Handle dib) noexcept;

}  // namespace kinetar
