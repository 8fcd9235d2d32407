#include "qtlayer/imaging/quickdraw.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <unordered_set>

#include "qtlayer/core/errors.h"
#include "qtlayer/core/handles.h"
#include "qtlayer/imaging/pixel_formats.h"

void QTLGWorld::FreePixels::operator()(uint8_t* p) const noexcept {
  operator delete[](p, std::align_val_t{kPixelAlignment});
}

namespace qtl {
namespace {

constexpr int32_t kRowAlignment = QTLGWorld::kPixelAlignment;
constexpr uint64_t kMaxPixelBytes = 0x40000000;

std::unordered_set<const QTLGWorld*>& LiveWorlds() {
  static std::unordered_set<const QTLGWorld*> worlds;
  return worlds;
}

QTLGDevice mainDevice;

struct CurrentPort {
  QTLGWorld* world = nullptr;
  GDHandle device = &mainDevice;
} current;

QTLGWorld* WorldOf(GWorldPtr w) noexcept {
  if (w == nullptr || LiveWorlds().count(w) == 0) {
    SetMoviesError(paramErr);
    return nullptr;
  }
  SetMoviesError(noErr);
  return w;
}

QTLGWorld* WorldOfPixMap(PixMapHandle pm) noexcept {
  // The pixel map is the world's first member, so its address is the world's.
  static_assert(offsetof(QTLGWorld, pixMap) == 0);
  return WorldOf(reinterpret_cast<GWorldPtr>(pm));
}

OSErr MakeWorld(GWorldPtr* out, OSType format, const Rect* bounds) noexcept {
  if (out == nullptr) return paramErr;
  *out = nullptr;
  const int32_t bytesPerPixel = BytesPerPixel(format);
  if (bounds == nullptr || bytesPerPixel == 0) return paramErr;
  const int32_t width = int32_t{bounds->right} - bounds->left;
  const int32_t height = int32_t{bounds->bottom} - bounds->top;
  if (width <= 0 || height <= 0) return paramErr;
  const int32_t rowBytes = (width * bytesPerPixel + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  const uint64_t bytes = uint64_t{static_cast<uint32_t>(rowBytes)} * static_cast<uint32_t>(height);
  if (bytes > kMaxPixelBytes) return memFullErr;
  auto* world = new (std::nothrow) QTLGWorld;
  if (world == nullptr) return memFullErr;
  world->pixels.reset(new (std::align_val_t{QTLGWorld::kPixelAlignment}, std::nothrow)
                          uint8_t[static_cast<std::size_t>(bytes)]);
  bool registered = false;
  if (world->pixels) {
    try {
      LiveWorlds().insert(world);
      registered = true;
    } catch (...) {
    }
  }
  if (!registered) {
    delete world;
    return memFullErr;
  }
  std::memset(world->pixels.get(), 0, static_cast<std::size_t>(bytes));
  world->pixMap = QTLPixMap{world->pixels.get(), rowBytes, *bounds, format, false};
  *out = world;
  return noErr;
}

}  // namespace

void QTL_CALL SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom) noexcept {
  if (r == nullptr) return;
  *r = Rect{top, left, bottom, right};
}

OSErr QTL_CALL NewGWorld(GWorldPtr* offscreenGWorld, int16_t pixelDepth, const Rect* boundsRect,
                         CTabHandle, GDHandle, GWorldFlags) noexcept {
  const OSErr err = MakeWorld(offscreenGWorld, FormatOfDepth(pixelDepth), boundsRect);
  SetMoviesError(err);
  return err;
}

OSErr QTL_CALL QTNewGWorld(GWorldPtr* offscreenGWorld, OSType pixelFormat, const Rect* boundsRect,
                           CTabHandle, GDHandle, GWorldFlags) noexcept {
  const OSErr err = MakeWorld(offscreenGWorld, pixelFormat, boundsRect);
  SetMoviesError(err);
  return err;
}

void QTL_CALL DisposeGWorld(GWorldPtr offscreenGWorld) noexcept {
  QTLGWorld* world = WorldOf(offscreenGWorld);
  if (world == nullptr) return;
  if (current.world == world) current = CurrentPort{};
  LiveWorlds().erase(world);
  delete world;
}

PixMapHandle QTL_CALL GetGWorldPixMap(GWorldPtr offscreenGWorld) noexcept {
  QTLGWorld* world = WorldOf(offscreenGWorld);
  return world ? reinterpret_cast<PixMapHandle>(&world->pixMap) : nullptr;
}

GDHandle QTL_CALL GetGWorldDevice(GWorldPtr offscreenGWorld) noexcept {
  QTLGWorld* world = WorldOf(offscreenGWorld);
  return world ? &world->device : nullptr;
}

QTLPixMap* PixMapOf(PixMapHandle pm) noexcept {
  QTLGWorld* world = WorldOfPixMap(pm);
  return world ? &world->pixMap : nullptr;
}

QTLPixMap* CurrentPixMap() noexcept { return current.world ? &current.world->pixMap : nullptr; }

Boolean QTL_CALL LockPixels(PixMapHandle pm) noexcept {
  QTLPixMap* map = PixMapOf(pm);
  if (map == nullptr) return 0;
  map->locked = true;
  return 1;
}

void QTL_CALL UnlockPixels(PixMapHandle pm) noexcept {
  if (QTLPixMap* map = PixMapOf(pm)) map->locked = false;
}

GWorldFlags QTL_CALL GetPixelsState(PixMapHandle pm) noexcept {
  QTLPixMap* map = PixMapOf(pm);
  return map && map->locked ? pixelsLocked : 0;
}

Ptr QTL_CALL GetPixBaseAddr(PixMapHandle pm) noexcept {
  QTLPixMap* map = PixMapOf(pm);
  return map ? reinterpret_cast<Ptr>(map->baseAddr) : nullptr;
}

int32_t QTL_CALL GetPixRowBytes(PixMapHandle pm) noexcept {
  QTLPixMap* map = PixMapOf(pm);
  return map ? map->rowBytes : 0;
}

void QTL_CALL GetPixBounds(PixMapHandle pm, Rect* bounds) noexcept {
  QTLPixMap* map = PixMapOf(pm);
  if (bounds != nullptr) *bounds = map ? map->bounds : Rect{};
}

OSType QTL_CALL GetPixPixelFormat(PixMapHandle pm) noexcept {
  QTLPixMap* map = PixMapOf(pm);
  return map ? map->format : 0;
}

void QTL_CALL GetGWorld(CGrafPtr* port, GDHandle* gdh) noexcept {
  if (port != nullptr) *port = current.world;
  if (gdh != nullptr) *gdh = current.device;
}

// A world brings its own device; with no world, the device given (or the main one) is current.
// A device is known without following it: the main one, or one of a live world.
void QTL_CALL SetGWorld(CGrafPtr port, GDHandle gdh) noexcept {
  if (port == nullptr) {
    bool known = gdh == nullptr || gdh == &mainDevice;
    for (const QTLGWorld* world : LiveWorlds()) known = known || gdh == &world->device;
    current = CurrentPort{nullptr, known && gdh != nullptr ? gdh : &mainDevice};
    SetMoviesError(known ? noErr : paramErr);
    return;
  }
  QTLGWorld* world = WorldOf(port);
  if (world == nullptr) return;
  current = CurrentPort{world, &world->device};
}

void QTL_CALL EraseRect(const Rect* r) noexcept {
  QTLPixMap* map = CurrentPixMap();
  if (r == nullptr || map == nullptr) {
    SetMoviesError(paramErr);
    return;
  }
  SetMoviesError(noErr);
  const Rect& b = map->bounds;
  const int32_t top = std::max(r->top, b.top), bottom = std::min(r->bottom, b.bottom);
  const int32_t left = std::max(r->left, b.left), right = std::min(r->right, b.right);
  if (top >= bottom || left >= right) return;
  const int32_t bytesPerPixel = BytesPerPixel(map->format);
  const bool sixteenBit = map->format == k16BE555PixelFormat;  // white is 0x7FFF there
  for (int32_t y = top; y < bottom; ++y) {
    uint8_t* row = map->baseAddr + static_cast<std::size_t>(y - b.top) * map->rowBytes +
                   static_cast<std::size_t>(left - b.left) * bytesPerPixel;
    std::memset(row, 0xFF, static_cast<std::size_t>(right - left) * bytesPerPixel);
    if (sixteenBit)
      for (int32_t x = 0; x < right - left; ++x) row[2 * x] = 0x7F;
  }
}

OSErr QTL_CALL MakeImageDescriptionForPixMap(PixMapHandle pixmap, ImageDescriptionHandle* idh) noexcept {
  if (idh == nullptr) return paramErr;
  *idh = nullptr;
  QTLPixMap* map = PixMapOf(pixmap);
  if (map == nullptr) return paramErr;
  Handle h = NewHandleClear(sizeof(ImageDescription));
  if (h == nullptr) {
    SetMoviesError(memFullErr);
    return memFullErr;
  }
  ImageDescription d{};
  d.idSize = sizeof(ImageDescription);
  d.cType = map->format == k24BGRPixelFormat ? OSType{k24BGRPixelFormat} : QTL_FOUR_CC('r', 'a', 'w', ' ');
  d.dataRefIndex = 1;  // the movie's own data
  d.vendor = QTL_FOUR_CC('a', 'p', 'p', 'l');
  d.width = static_cast<int16_t>(map->bounds.right - map->bounds.left);
  d.height = static_cast<int16_t>(map->bounds.bottom - map->bounds.top);
  d.hRes = d.vRes = 72 << 16;
  d.dataSize = map->rowBytes * d.height;
  d.frameCount = 1;
  d.depth = DepthOfFormat(map->format);
  d.clutID = -1;
  std::memcpy(*h, &d, sizeof d);
  *idh = reinterpret_cast<ImageDescriptionHandle>(h);
  return noErr;
}

}  // namespace qtl
