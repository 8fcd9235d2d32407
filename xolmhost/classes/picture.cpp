#include "xolmhost/classes/picture.h"

#include <cstring>
#include <vector>

#include "host/services.h"
#include "qtlayer/dispatch.h"
#include "xolmhost/classes/folder_item.h"
#include "xolmhost/host.h"
#include "xolmhost/classes/movie_player.h"
#include "xolmhost/classes/picture_dib.h"
#include "xolmhost/classes/picture_files.h"
#include "xolmhost/service_entry.h"

namespace xolmhost {
namespace {

constexpr int32_t kNewPictureKind = 5;
constexpr uint32_t kWhite = 0xFFFFFF;

// The picture's pixels and the forms in which plug-ins are handed them. The bitmap and the
// picture handle live while a description is locked; the world lives as long as the picture,
// because an effect keeps using it after the unlock while it holds the picture.
struct PicturePayload : NativePayload {
  RgbImage image;
  int32_t kind = kNewPictureKind;
  int32_t locks = 0;
  bool worldStale = true;  // pixels changed since the world was filled
  const QTDispatchTable* table = nullptr;
  ::Handle dib = nullptr;
  PicHandle picture = nullptr;
  GWorldPtr world = nullptr;

  void releaseLockedForms() {
    if (dib) table->DisposeHandle(dib);
    if (picture) table->KillPicture(picture);
    dib = nullptr;
    picture = nullptr;
  }
  ~PicturePayload() override {
    releaseLockedForms();
    if (world) table->DisposeGWorld(world);
  }
  std::string accountingIssue() const override {
    if (locks == 0) return {};
    return std::to_string(locks) + " picture description" + (locks == 1 ? "" : "s") + " still locked";
  }
};

PicturePayload* PayloadOf(const ObjectValue* o) {
  return o ? dynamic_cast<PicturePayload*>(o->payload) : nullptr;
}

PicturePayload& PayloadOrThrow(const Object& picture) {
  PicturePayload* payload = PayloadOf(picture.get());
  if (!payload) throw HostError("not a Picture");
  return *payload;
}

void CheckSize(int32_t width, int32_t height) {
  if (width < 1 || height < 1 || !PictureSizeAllowed(static_cast<uint32_t>(width), static_cast<uint32_t>(height)))
    throw HostError("picture size " + std::to_string(width) + " x " + std::to_string(height) +
                    " outside 1..32767 a side or 2^26 pixels in all");
}

Object MakePicture(Host& host, RgbImage image) {
  Object picture = host.newObject("Picture");
  PicturePayload* payload = PayloadOf(picture.get());
  payload->image = std::move(image);
  return picture;
}

// A bottom-up 32-bit bitmap of the pixels in a media-library handle.
::Handle NewDib(const QTDispatchTable& qt, const RgbImage& image) {
  ::Handle dib = qt.NewHandle(static_cast<Size>(DibSize(image)));
  if (dib) WriteDib(image, reinterpret_cast<uint8_t*>(*dib));
  return dib;
}

// The pixel storage of the picture released last, for the next picture made from a bitmap: a
// program that takes one frame of a movie after another then fills the same memory each time.
constexpr size_t kSpareMinimum = 64 * 1024;  // pixels; smaller ones come cheaply from the heap
std::vector<uint32_t>& SparePixels() {
  static std::vector<uint32_t> spare;
  return spare;
}

// The pixels of a world as 0x00RRGGBB, in each of the library's pixel formats.
bool ReadWorld(const QTDispatchTable& qt, GWorldPtr world, RgbImage* image) {
  PixMapHandle pm = qt.GetGWorldPixMap(world);
  if (!pm) return false;
  Rect bounds;
  qt.GetPixBounds(pm, &bounds);
  const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  const auto* base = reinterpret_cast<const uint8_t*>(qt.GetPixBaseAddr(pm));
  const int32_t rowBytes = qt.GetPixRowBytes(pm);
  const OSType format = qt.GetPixPixelFormat(pm);
  if (!base || width < 1 || height < 1) return false;
  image->width = width;
  image->height = height;
  image->pixels.resize(static_cast<size_t>(width) * height);
  if (format != k16BE555PixelFormat && format != k24RGBPixelFormat && format != k24BGRPixelFormat &&
      format != k32ARGBPixelFormat)
    return false;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = base + static_cast<size_t>(y) * rowBytes;
    uint32_t* out = image->pixels.data() + static_cast<size_t>(y) * width;
    switch (format) {
      case k16BE555PixelFormat:
        for (int32_t x = 0; x < width; ++x) {
          const uint32_t v = uint32_t{row[2 * x]} << 8 | row[2 * x + 1];
          auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
          out[x] = widen((v >> 10) & 0x1F) << 16 | widen((v >> 5) & 0x1F) << 8 | widen(v & 0x1F);
        }
        break;
      case k24RGBPixelFormat:
        for (int32_t x = 0; x < width; ++x)
          out[x] = uint32_t{row[3 * x]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x + 2];
        break;
      case k24BGRPixelFormat:
        for (int32_t x = 0; x < width; ++x)
          out[x] = uint32_t{row[3 * x + 2]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x];
        break;
      default:  // A, R, G, B
        for (int32_t x = 0; x < width; ++x)
          out[x] = uint32_t{row[4 * x + 1]} << 16 | uint32_t{row[4 * x + 2]} << 8 | row[4 * x + 3];
    }
  }
  return true;
}

// The picture's pixels in its own 32-bit world, made once and refilled after changes.
GWorldPtr WorldOf(const QTDispatchTable& qt, PicturePayload& p) {
  if (!p.world) {
    Rect bounds;
    qt.SetRect(&bounds, 0, 0, static_cast<int16_t>(p.image.width), static_cast<int16_t>(p.image.height));
    if (qt.QTNewGWorld(&p.world, k32ARGBPixelFormat, &bounds, nullptr, nullptr, 0) != noErr) return nullptr;
    qt.LockPixels(qt.GetGWorldPixMap(p.world));
  }
  if (p.worldStale) {
    PixMapHandle pm = qt.GetGWorldPixMap(p.world);
    auto* base = reinterpret_cast<uint8_t*>(qt.GetPixBaseAddr(pm));
    for (int32_t y = 0; y < p.image.height; ++y) {
      uint8_t* row = base + static_cast<size_t>(y) * qt.GetPixRowBytes(pm);
      for (int32_t x = 0; x < p.image.width; ++x) {
        const uint32_t v = p.image.pixels[static_cast<size_t>(y) * p.image.width + x];
        row[4 * x] = 0xFF, row[4 * x + 1] = static_cast<uint8_t>(v >> 16);
        row[4 * x + 2] = static_cast<uint8_t>(v >> 8), row[4 * x + 3] = static_cast<uint8_t>(v);
      }
    }
    p.worldStale = false;
  }
  return p.world;
}

// What `data` holds for the picture's kind; null for other kinds or without the media library.
void* DataOf(Host& host, PicturePayload& p) {
  const QTDispatchTable* qt = HostMediaTable(host);
  if (!qt || (p.table && p.table != qt)) return nullptr;
  p.table = qt;
  switch (p.kind) {
    case 5:
      if (!p.dib) p.dib = NewDib(*qt, p.image);
      return p.dib;
    case 1:
      if (!p.picture) {
        ::Handle dib = NewDib(*qt, p.image);
        if (dib) qt->NewPictureFromDIB(dib, &p.picture);
        qt->DisposeHandle(dib);
      }
      return p.picture;
    case 4: return WorldOf(*qt, p);
    default: return nullptr;
  }
}

PicturePayload* LivePicture(Host& host, ObjectValue* o, const char* service) {
  if (!o) return nullptr;
  if (!host.isLiveObject(o)) {
    host.fault(std::string(service) + " of a dead object");
    return nullptr;
  }
  PicturePayload* p = PayloadOf(o);
  if (!p) host.fault(std::string(service) + " of a " + o->cls->name + ", not a Picture");
  return p;
}

// --- services ---

void LockPictureDescription(ObjectValue* o, xolm::PictureDescription* description) {
  ServeVoid("lockPictureDescription", [&](Host& host) {
    PicturePayload* p = LivePicture(host, o, "lockPictureDescription");
    if (!p || !description) return;
    ++p->locks;
    description->kind = p->kind;
    description->data = DataOf(host, *p);
    description->width = p->image.width;
    description->height = p->image.height;
  });
}

void UnlockPictureDescription(ObjectValue* o) {
  ServeVoid("unlockPictureDescription", [&](Host& host) {
    PicturePayload* p = LivePicture(host, o, "unlockPictureDescription");
    if (!p) return;
    if (p->locks == 0) return host.fault("unlockPictureDescription of a Picture whose description is not locked");
    if (--p->locks == 0) p->releaseLockedForms();
  });
}

ObjectValue* BuildPictureFromGWorld(GWorldPtr world, int32_t) {
  return Serve("XOLMBuildPictureFromGWorld", static_cast<ObjectValue*>(nullptr), [&](Host& host) -> ObjectValue* {
    const QTDispatchTable* qt = HostMediaTable(host);
    PixMapHandle pm = qt ? qt->GetGWorldPixMap(world) : nullptr;
    if (!pm) return nullptr;
    if ((qt->GetPixelsState(pm) & pixelsLocked) == 0) {
      host.fault("XOLMBuildPictureFromGWorld of a world whose pixels are not locked");
      return nullptr;
    }
    RgbImage image;
    if (!ReadWorld(*qt, world, &image)) return nullptr;
    return MakePicture(host, std::move(image)).release();
  });
}

// The host reads the bitmap itself, within the handle's size, straight into the new picture's
// pixels.
ObjectValue* BuildPictureFromDIB(::Handle dib, int32_t) {
  return Serve("XOLMBuildPictureFromDIB", static_cast<ObjectValue*>(nullptr), [&](Host& host) -> ObjectValue* {
    const QTDispatchTable* qt = HostMediaTable(host);
    const Size size = qt && dib ? qt->GetHandleSize(dib) : 0;
    if (size <= 0) return nullptr;
    RgbImage image;
    image.pixels = std::move(SparePixels());
    SparePixels() = {};
    if (!ReadDib(reinterpret_cast<const uint8_t*>(*dib), static_cast<size_t>(size), image)) return nullptr;
    // No reference yet: the caller takes the first one with XOLMLockObject.
    ObjectValue* o = MakePicture(host, std::move(image)).release();
    --o->refs;
    return o;
  });
}

// --- script members ---

Value Construct(Host&, const Object& self, std::vector<Value>& args) {
  const int32_t width = args.at(0).i(), height = args.at(1).i();
  CheckSize(width, height);
  PicturePayload& p = PayloadOrThrow(self);
  p.image = RgbImage{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, kWhite)};
  p.worldStale = true;
  return Value{};
}

size_t IndexOf(const PicturePayload& p, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= p.image.width || y >= p.image.height)
    throw HostError("pixel " + std::to_string(x) + ", " + std::to_string(y) + " outside the picture");
  return static_cast<size_t>(y) * p.image.width + x;
}

Value GetPixel(Host&, const Object& self, std::vector<Value>& args) {
  return Value{Color{PicturePixel(self, args.at(0).i(), args.at(1).i())}};
}

void SetPixel(Host&, const Object& self, std::vector<Value>& args, const Value& v) {
  SetPicturePixel(self, args.at(0).i(), args.at(1).i(), v.color().value);
}

Value Save(Host&, const Object& self, std::vector<Value>& args) {
  const PicturePayload& p = PayloadOrThrow(self);
  const std::string path = args.at(0).isNil() ? std::string() : FolderItemPath(args.at(0).obj());
  return Value{!path.empty() && p.image.width > 0 && WritePngFile(path, p.image)};
}

Value OpenAsPicture(Host& host, const Object& self, std::vector<Value>&) {
  RgbImage image;
  const std::string path = FolderItemPath(self);
  if (path.empty() || !ReadImageFile(path, &image)) return Value{Object{}};
  return Value{MakePicture(host, std::move(image))};
}

}  // namespace

Object NewPicture(Host& host, int32_t width, int32_t height) {
  return host.create("Picture", {width, height});
}

uint32_t PicturePixel(const Object& picture, int32_t x, int32_t y) {
  const PicturePayload& p = PayloadOrThrow(picture);
  return p.image.pixels[IndexOf(p, x, y)];
}

void SetPicturePixel(const Object& picture, int32_t x, int32_t y, uint32_t rgb) {
  PicturePayload& p = PayloadOrThrow(picture);
  p.image.pixels[IndexOf(p, x, y)] = rgb & 0xFFFFFF;
  p.worldStale = true;
}

int32_t PictureWidth(const Object& picture) { return PayloadOrThrow(picture).image.width; }
int32_t PictureHeight(const Object& picture) { return PayloadOrThrow(picture).image.height; }
int32_t PictureDescriptionLocks(const Object& picture) { return PayloadOrThrow(picture).locks; }

void InstallPicture(Host& host) {
  ClassInfo& cls = host.addHostClass("Picture");
  cls.hostInit = [](Host&, ObjectValue* o) { o->payload = new PicturePayload; };
  cls.hostFinalize = [](Host& host, ObjectValue* o) {
    PicturePayload* p = PayloadOf(o);
    if (p && p->locks > 0) host.fault("a Picture was destroyed with its description locked");
    if (p && p->image.pixels.capacity() >= kSpareMinimum) SparePixels() = std::move(p->image.pixels);
  };
  host.addNativeMethod("Picture", "Picture(width as Integer, height as Integer)", Construct);
  host.addNativeProperty("Picture", "Width", "Integer", [](Host&, const Object& self, std::vector<Value>&) {
    return Value{PictureWidth(self)};
  });
  host.addNativeProperty("Picture", "Height", "Integer", [](Host&, const Object& self, std::vector<Value>&) {
    return Value{PictureHeight(self)};
  });
  host.addNativeProperty(
      "Picture", "Kind", "Integer",
      [](Host&, const Object& self, std::vector<Value>&) { return Value{PayloadOrThrow(self).kind}; },
      [](Host&, const Object& self, std::vector<Value>&, const Value& v) {
        PicturePayload& p = PayloadOrThrow(self);
        if (p.locks > 0) throw HostError("Picture.Kind changed while its description is locked");
        p.kind = v.i();
      });
  host.addNativeMethod("Picture", "Pixel(x as Integer, y as Integer) as Color", GetPixel, SetPixel);
  host.addNativeMethod("Picture", "Save(f as FolderItem) as Boolean", Save);
  host.addNativeMethod("FolderItem", "OpenAsPicture() as Picture", OpenAsPicture);
  host.addService("lockPictureDescription", reinterpret_cast<void*>(&LockPictureDescription));
  host.addService("unlockPictureDescription", reinterpret_cast<void*>(&UnlockPictureDescription));
  host.addService("XOLMBuildPictureFromGWorld", reinterpret_cast<void*>(&BuildPictureFromGWorld));
  host.addService("XOLMBuildPictureFromDIB", reinterpret_cast<void*>(&BuildPictureFromDIB));
}

}  // namespace xolmhost
