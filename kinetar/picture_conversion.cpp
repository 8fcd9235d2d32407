#include "kinetar/picture_conversion.h"

#include "host/services.h"
#include "kinetar/quicktime.h"

namespace kinetar {
namespace {

using xolm::ObjectRef;
using xolm::PictureDescription;
namespace host = xolm::host;

constexpr int16_t kSrcCopy = 0;
constexpr int16_t kBitmapDepth = 32;
constexpr int16_t kWorldDepth = 32;

// The record cleared first: a host without the service leaves it as kind 0, which draws nothing.
PictureDescription LockDescription(ObjectRef picture) noexcept {
  PictureDescription description{};
  host::lockPictureDescription(picture, &description);
  return description;
}

void DrawWorld(GWorldPtr source, const Rect& rect) noexcept {
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  qt::GetGWorld(&port, &device);
  PixMapHandle from = qt::GetGWorldPixMap(source);
  Rect bounds;
  qt::GetPixBounds(from, &bounds);
  qt::CopyBits(from, qt::GetGWorldPixMap(port), &bounds, &rect, kSrcCopy, nullptr);
}

void DrawBitmap(void* dib, const Rect& rect) noexcept {
  PicHandle converted = nullptr;
  if (qt::NewPictureFromDIB(static_cast<Handle>(dib), &converted) != noErr) return;
  qt::DrawPicture(converted, &rect);
  qt::KillPicture(converted);
}

}  // namespace

void DrawHostPicture(ObjectRef picture, const Rect& rect) noexcept {
  const PictureDescription description = LockDescription(picture);
  switch (description.kind) {
    case kPictureKind: qt::DrawPicture(static_cast<PicHandle>(description.data), &rect); break;
    case kWorldKind: DrawWorld(static_cast<GWorldPtr>(description.data), rect); break;
    case kBitmapKind: DrawBitmap(description.data, rect); break;
    default: break;
  }
  host::unlockPictureDescription(picture);
}

GWorldPtr NewWorldFromPicture(ObjectRef picture, const Rect& rect) noexcept {
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  qt::GetGWorld(&savedPort, &savedDevice);
  GWorldPtr world = nullptr;
  if (qt::NewGWorld(&world, kWorldDepth, &rect, nullptr, nullptr, 0) != noErr || world == nullptr) return nullptr;
  qt::LockPixels(qt::GetGWorldPixMap(world));
  qt::SetGWorld(world, nullptr);
  qt::EraseRect(&rect);
  DrawHostPicture(picture, rect);
  qt::SetGWorld(savedPort, savedDevice);
  return world;
}

SourceWorld SourceWorldFromPicture(ObjectRef picture, const Rect& rect) noexcept {
  const PictureDescription description = LockDescription(picture);
  SourceWorld source;
  if (description.kind == kWorldKind && description.data != nullptr) {
    source.world = static_cast<GWorldPtr>(description.data);
    source.picture = picture;
    host::XOLMLockObject(picture);
    return source;  // the description stays locked with the picture
  }
  host::unlockPictureDescription(picture);
  source.world = NewWorldFromPicture(picture, rect);
  return source;
}

void ReleaseSourceWorld(const SourceWorld& source) noexcept {
  if (source.picture != nullptr) {
    host::unlockPictureDescription(source.picture);
    host::XOLMUnlockObject(source.picture);
  } else if (source.world != nullptr) {
    qt::DisposeGWorld(source.world);
  }
}

ObjectRef PictureFromWorld(GWorldPtr world) noexcept {
  PixMapHandle pixels = qt::GetGWorldPixMap(world);
  const bool wasLocked = (qt::GetPixelsState(pixels) & pixelsLocked) != 0;
  if (!wasLocked) qt::LockPixels(pixels);
  ObjectRef made = host::XOLMBuildPictureFromGWorld(world, 0);
  if (!wasLocked) qt::UnlockPixels(pixels);
  return made;
}

ObjectRef HostPictureFromQtPicture(PicHandle picture) noexcept {
  if (picture == nullptr) return nullptr;
  Handle dib = nullptr;
  const OSErr converted = qt::NewDIBFromPicture(picture, kBitmapDepth, &dib);
  qt::KillPicture(picture);
  if (converted != noErr) return nullptr;
  return HostPictureFromDIB(dib);
}

ObjectRef HostPictureFromDIB(Handle dib) noexcept {
  if (dib == nullptr) return nullptr;
  ObjectRef made = host::XOLMBuildPictureFromDIB(dib, 1);
  qt::DisposeHandle(dib);
  if (made != nullptr) host::XOLMLockObject(made);
  return made;
}

}  // namespace kinetar
