// The QuickDraw subset: rectangles, offscreen worlds with 16-, 24- and 32-bit pixels, the
// current port and device, and erasing. A world's pixels never move; locking them is a state
// that callers check with GetPixelsState. The current port is a world or none; disposing of the
// current world leaves none current (and the main device), never a dangling port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qtlayer/dispatch.h"
#include "qtlayer/core/reference_storage.h"

// The main device, and one per world; a device has no state of its own here.
struct QTLGDevice {};

struct QTLPixMap {
  uint8_t* baseAddr = nullptr;
  int32_t rowBytes = 0;
  Rect bounds{};
  OSType format = 0;
  bool locked = false;
};

struct QTLGWorld : qtl::NeverReusedStorage {
  static constexpr std::size_t kPixelAlignment = 16;  // rows start on 16-byte boundaries
  QTLPixMap pixMap;
  QTLGDevice device;
  struct FreePixels {
    void operator()(uint8_t* p) const noexcept;
  };
  std::unique_ptr<uint8_t, FreePixels> pixels;
};

namespace qtl {

void QTL_CALL SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom) noexcept;

OSErr QTL_CALL NewGWorld(GWorldPtr* offscreenGWorld, int16_t pixelDepth, const Rect* boundsRect,
                         CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags) noexcept;
OSErr QTL_CALL QTNewGWorld(GWorldPtr* offscreenGWorld, OSType pixelFormat, const Rect* boundsRect,
                           CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags) noexcept;
void QTL_CALL DisposeGWorld(GWorldPtr offscreenGWorld) noexcept;
PixMapHandle QTL_CALL GetGWorldPixMap(GWorldPtr offscreenGWorld) noexcept;
GDHandle QTL_CALL GetGWorldDevice(GWorldPtr offscreenGWorld) noexcept;
Boolean QTL_CALL LockPixels(PixMapHandle pm) noexcept;
void QTL_CALL UnlockPixels(PixMapHandle pm) noexcept;
GWorldFlags QTL_CALL GetPixelsState(PixMapHandle pm) noexcept;
Ptr QTL_CALL GetPixBaseAddr(PixMapHandle pm) noexcept;
int32_t QTL_CALL GetPixRowBytes(PixMapHandle pm) noexcept;
void QTL_CALL GetPixBounds(PixMapHandle pm, Rect* bounds) noexcept;
OSType QTL_CALL GetPixPixelFormat(PixMapHandle pm) noexcept;
void QTL_CALL GetGWorld(CGrafPtr* port, GDHandle* gdh) noexcept;
void QTL_CALL SetGWorld(CGrafPtr port, GDHandle gdh) noexcept;
void QTL_CALL EraseRect(const Rect* r) noexcept;
OSErr QTL_CALL MakeImageDescriptionForPixMap(PixMapHandle pixmap, ImageDescriptionHandle* idh) noexcept;

// For the library's own use: the pixel map behind a live reference (null otherwise), and the
// pixel map of the current port (null when none is current).
QTLPixMap* PixMapOf(PixMapHandle pm) noexcept;
QTLPixMap* CurrentPixMap() noexcept;

}  // namespace qtl
