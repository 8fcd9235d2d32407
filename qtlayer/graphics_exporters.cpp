#include "qtlayer/graphics_exporters.h"

#include <charconv>
#include <cstring>
#include <string>

#include "qtlayer/core/components.h"
#include "qtlayer/core/dialog_responder.h"
#include "qtlayer/core/errors.h"
#include "qtlayer/codecs/image_encoders.h"
#include "qtlayer/imaging/pictures.h"
#include "qtlayer/imaging/pixel_formats.h"
#include "qtlayer/imaging/pixel_image.h"
#include "qtlayer/imaging/quickdraw.h"
#include "qtlayer/core/replaced_file.h"

namespace qtl {

using EncodeProc = bool (*)(const ImageView&, const ExporterState&, ImageBytes&);

// What a format's exporter has: its options, its settings dialog and its encoder.
struct ExportFormat {
  OSType subType;
  const char* name;  // in the settings dialog's name
  OSType extension;  // the default file name extension, zero-padded
  OSType fileType;
  OSType fileCreator;
  bool hasQuality;
  bool hasTargetSize;
  bool hasDither;
  EncodeProc encode;
};

namespace {

constexpr OSType Code(const char (&c)[5]) { return QTL_FOUR_CC(c[0], c[1], c[2], c[3]); }
constexpr OSType kViewer = Code("ogle");
constexpr OSType kTextViewer = Code("ttxt");
constexpr int kJpegSmallest = 1;
constexpr int kJpegBest = 100;

bool ToPng(const ImageView& v, const ExporterState&, ImageBytes& out) { return EncodePng(v, out); }
bool ToBmp(const ImageView& v, const ExporterState&, ImageBytes& out) { return EncodeBmp(v, out); }
bool ToTiff(const ImageView& v, const ExporterState&, ImageBytes& out) { return EncodeTiff(v, out); }
bool ToGif(const ImageView& v, const ExporterState& s, ImageBytes& out) { return EncodeGif(v, s.dither, out); }
bool ToTarga(const ImageView& v, const ExporterState&, ImageBytes& out) { return EncodeTarga(v, out); }
bool ToPict(const ImageView& v, const ExporterState&, ImageBytes& out) { return EncodePict(v, out); }
bool ToQuickTimeImage(const ImageView& v, const ExporterState&, ImageBytes& out) {
  return EncodeQuickTimeImage(v, out);
}

// The best quality whose file is at most `target` bytes, found by halving the range of
// qualities (file sizes grow with the quality); the smallest file when none is that small.
bool JpegOfSize(const ImageView& v, uint32_t target, ImageBytes& out) {
  if (!EncodeJpeg(v, kJpegBest, out)) return false;
  if (out.size() <= target) return true;
  ImageBytes fitting, trial;
  if (!EncodeJpeg(v, kJpegSmallest, fitting)) return false;
  int fits = kJpegSmallest, tooLarge = kJpegBest;
  while (fitting.size() <= target && tooLarge - fits > 1) {
    const int middle = fits + (tooLarge - fits) / 2;
    if (!EncodeJpeg(v, middle, trial)) return false;
    if (trial.size() <= target) {
      fits = middle;
      fitting.swap(trial);
    } else {
      tooLarge = middle;
    }
  }
  out.swap(fitting);
  return true;
}

// A target data size, when set, decides the quality.
bool ToJpeg(const ImageView& v, const ExporterState& s, ImageBytes& out) {
  if (s.targetDataSize != 0) return JpegOfSize(v, s.targetDataSize, out);
  return EncodeJpeg(v, JpegQualityOf(s.quality), out);
}

// Lossless at the top quality, else lossy on the same scale as JPEG.
bool ToWebp(const ImageView& v, const ExporterState& s, ImageBytes& out) {
  return EncodeWebp(v, s.quality >= codecMaxQuality, JpegQualityOf(s.quality), out);
}

constexpr ExportFormat kFormats[] = {
    {Code("PNGf"), "PNG", Code("png\0"), Code("PNGf"), kViewer, false, false, false, ToPng},
    {Code("JPEG"), "JPEG", Code("jpg\0"), Code("JPEG"), kViewer, true, true, false, ToJpeg},
    {Code("BMPf"), "BMP", Code("bmp\0"), Code("BMPf"), kViewer, false, false, false, ToBmp},
    {Code("TIFF"), "TIFF", Code("tif\0"), Code("TIFF"), kViewer, false, false, false, ToTiff},
    {Code("GIFf"), "GIF", Code("gif\0"), Code("GIFf"), kViewer, false, false, true, ToGif},
    {Code("TPIC"), "Targa", Code("tga\0"), Code("TPIC"), kViewer, false, false, false, ToTarga},
    {Code("PICT"), "PICT", Code("pct\0"), Code("PICT"), kTextViewer, false, false, false, ToPict},
    {Code("qtif"), "QuickTime Image", Code("qtif"), Code("qtif"), kViewer, false, false, false, ToQuickTimeImage},
    {Code("WEBP"), "WebP", Code("webp"), Code("WEBP"), kViewer, true, false, false, ToWebp},
};

ExporterState* ExporterOf(ComponentInstance ci) {
  QTLComponent* component = LiveComponent(ci);
  if (!component || component->type != GraphicsExporterComponentType) return nullptr;
  return &component->exporter;
}

// Runs `body` on the instance's state; invalidComponentID for anything but a live exporter.
template <typename F>
ComponentResult WithExporter(ComponentInstance ci, F&& body) noexcept {
  return Guarded<ComponentResult>(memFullErr, [&]() -> ComponentResult {
    ExporterState* state = ExporterOf(ci);
    const ComponentResult result = state ? body(*state) : ComponentResult{invalidComponentID};
    SetMoviesError(static_cast<OSErr>(result));
    return result;
  });
}

bool Implements(const ExportFormat& f, int16_t selector) {
  switch (selector) {
    case kGraphicsExportSetInputPictureSelect:
    case kGraphicsExportSetInputGWorldSelect:
    case kGraphicsExportSetOutputFileSelect:
    case kGraphicsExportDoExportSelect:
    case kGraphicsExportGetDefaultFileNameExtensionSelect:
    case kGraphicsExportGetOutputFileTypeAndCreatorSelect:
    case kGraphicsExportSetOutputFileTypeAndCreatorSelect: return true;
    case kGraphicsExportRequestSettingsSelect: return f.hasQuality || f.hasDither;
    case kGraphicsExportSetCompressionQualitySelect:
    case kGraphicsExportGetCompressionQualitySelect: return f.hasQuality;
    case kGraphicsExportSetTargetDataSizeSelect:
    case kGraphicsExportGetTargetDataSizeSelect: return f.hasTargetSize;
    default: return false;
  }
}

// --- the input as 32-bit pixels ---

// A view of the input's pixels: a picture's bitmap and a 32-bit world's pixels as they are,
// other worlds converted into `converted`. False when the input is gone or there is none.
bool InputPixels(const ExporterState& s, PixelImage& converted, ImageView& view) {
  if (s.inputPicture) {
    PictureBitmap bitmap;
    if (!ReadPicture(s.inputPicture, &bitmap)) return false;
    view = {bitmap.width, bitmap.height, bitmap.pixels, static_cast<size_t>(bitmap.width) * 4};
    return true;
  }
  const QTLPixMap* map = s.inputWorld ? PixMapOf(GetGWorldPixMap(s.inputWorld)) : nullptr;
  if (!map) return false;
  const int32_t width = map->bounds.right - map->bounds.left, height = map->bounds.bottom - map->bounds.top;
  if (width < 1 || height < 1) return false;
  if (map->format == k32ARGBPixelFormat) {
    view = {width, height, map->baseAddr, static_cast<size_t>(map->rowBytes)};
    return true;
  }
  converted.width = width;
  converted.height = height;
  converted.pixels.resize(static_cast<size_t>(width) * height * PixelImage::kBytesPerPixel);
  for (int32_t y = 0; y < height; ++y)
    RowToARGB(map->format, map->baseAddr + static_cast<size_t>(y) * map->rowBytes, converted.Row(y), width);
  view = {width, height, converted.pixels.data(), converted.RowBytes()};
  return true;
}

// --- the settings dialog ---

std::string DialogNameOf(const ExportFormat& f) { return std::string(f.name) + " Export Settings"; }

DialogSettings ToDialog(const ExportFormat& f, const ExporterState& s) {
  DialogSettings d;
  if (f.hasQuality) d["quality"] = std::to_string(s.quality);
  if (f.hasDither) d["dither"] = s.dither ? "on" : "off";
  return d;
}

bool ParseQuality(const std::string& text, CodecQ& quality) {
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > codecLosslessQuality) return false;
  quality = value;
  return true;
}

// Settings the dialog offers; anything else leaves the preset as it was.
bool FromDialog(const ExportFormat& f, const DialogSettings& d, ExporterState& s) {
  if (d.size() != ToDialog(f, s).size()) return false;  // a name this dialog does not have
  ExporterState chosen = s;
  if (f.hasQuality && !ParseQuality(d.at("quality"), chosen.quality)) return false;
  if (f.hasDither) {
    const std::string& dither = d.at("dither");
    if (dither != "on" && dither != "off") return false;
    chosen.dither = dither == "on";
  }
  s = chosen;
  return true;
}

}  // namespace

const ExportFormat* FindExportFormat(OSType subType) noexcept {
  for (const ExportFormat& f : kFormats)
    if (subType == 0 || f.subType == subType) return &f;
  return nullptr;
}

OSType SubTypeOf(const ExportFormat& format) noexcept { return format.subType; }

void StartExporter(QTLComponent& component, const ExportFormat& format) noexcept {
  ExporterState& s = component.exporter;
  s.format = &format;
  s.quality = codecNormalQuality;
  s.fileType = format.fileType;
  s.fileCreator = format.fileCreator;
}

int JpegQualityOf(CodecQ quality) noexcept {
  constexpr uint32_t kNormal = codecNormalQuality, kMax = codecMaxQuality;
  if (quality >= kMax) return kJpegBest;
  if (quality <= kNormal) return static_cast<int>(kJpegSmallest + quality * (75 - kJpegSmallest) / kNormal);
  return static_cast<int>(75 + (quality - kNormal) * (kJpegBest - 75) / (kMax - kNormal));
}

ComponentResult ComponentFunctionImplemented(ComponentInstance ci, int16_t ftnNumber) noexcept {
  const ExporterState* state = ExporterOf(ci);
  return state != nullptr && Implements(*state->format, ftnNumber) ? 1 : 0;
}

ComponentResult GraphicsExportSetInputPicture(ComponentInstance ci, PicHandle picture) noexcept {
  return WithExporter(ci, [&](ExporterState& s) -> ComponentResult {
    if (picture == nullptr) return paramErr;
    s.inputPicture = picture;
    s.inputWorld = nullptr;
    return noErr;
  });
}

ComponentResult GraphicsExportSetInputGWorld(ComponentInstance ci, GWorldPtr world) noexcept {
  return WithExporter(ci, [&](ExporterState& s) -> ComponentResult {
    if (world == nullptr) return paramErr;
    s.inputWorld = world;
    s.inputPicture = nullptr;
    return noErr;
  });
}

ComponentResult GraphicsExportSetOutputFile(ComponentInstance ci, const FSSpec* spec) noexcept {
  return WithExporter(ci, [&](ExporterState& s) -> ComponentResult {
    if (spec == nullptr || spec->path[0] == 0 || std::memchr(spec->path, 0, sizeof spec->path) == nullptr)
      return paramErr;
    s.outputPath = spec->path;
    return noErr;
  });
}

ComponentResult GraphicsExportDoExport(ComponentInstance ci, uint32_t* actualSizeWritten) noexcept {
  if (actualSizeWritten) *actualSizeWritten = 0;
  return WithExporter(ci, [&](ExporterState& s) -> ComponentResult {
    if (s.outputPath.empty()) return paramErr;
    PixelImage converted;
    ImageView view;
    if (!InputPixels(s, converted, view)) return paramErr;
    ImageBytes file;
    if (!s.format->encode(view, s, file)) return codecErr;
    const OSErr written = ReplaceFileWith(s.outputPath, file.data(), file.size());
    if (written == noErr && actualSizeWritten) *actualSizeWritten = static_cast<uint32_t>(file.size());
    return written;
  });
}

ComponentResult GraphicsExportRequestSettings(ComponentInstance ci, void*, void*) noexcept {
  return WithExporter(ci, [&](ExporterState& s) -> ComponentResult {
    const ExportFormat& f = *s.format;
    if (!f.hasQuality && !f.hasDither) return badComponentSelector;
    DialogSettings chosen;
    const DialogAnswer answer = AskDialog(DialogNameOf(f).c_str(), ToDialog(f, s), chosen);
    if (answer == DialogAnswer::cancelled) return userCanceledErr;
    return answer == DialogAnswer::confirmed && FromDialog(f, chosen, s) ? ComponentResult{noErr}
                                                                          : ComponentResult{paramErr};
  });
}

ComponentResult GraphicsExportSetCompressionQuality(ComponentInstance ci, CodecQ quality) noexcept {
  return WithExporter(ci, [&](ExporterState& s) -> ComponentResult {
    if (!s.format->hasQuality) return badComponentSelector;
    s.quality = quality;
    return noErr;
  });
}

ComponentResult GraphicsExportGetCompressionQuality(ComponentInstance ci, CodecQ* quality) noexcept {
  return WithExporter(ci, [&](ExporterState& s) -> ComponentResult {
    if (!s.format->hasQuality) return badComponentSelector;
    if (quality == nullptr) return paramErr;
    *quality = s.quality;
    return noErr;
  });
}

ComponentResult GraphicsExportSetTargetDataSize(ComponentInstance ci, uint32_t targetDataSize) noexcept {
  return WithExporter(ci, [&](ExporterState& s) -> ComponentResult {
    if (!s.format->hasTargetSize) return badComponentSelector;
    s.targetDataSize = targetDataSize;
    return noErr;
  });
}

ComponentResult GraphicsExportGetTargetDataSize(ComponentInstance ci, uint32_t* targetDataSize) noexcept {
  return WithExporter(ci, [&](ExporterState& s) -> ComponentResult {
    if (!s.format->hasTargetSize) return badComponentSelector;
    if (targetDataSize == nullptr) return paramErr;
    *targetDataSize = s.targetDataSize;
    return noErr;
  });
}

ComponentResult GraphicsExportGetDefaultFileNameExtension(ComponentInstance ci, OSType* extension) noexcept {
  return WithExporter(ci, [&](ExporterState& s) -> ComponentResult {
    if (extension == nullptr) return paramErr;
    *extension = s.format->extension;
    return noErr;
  });
}

ComponentResult GraphicsExportGetOutputFileTypeAndCreator(ComponentInstance ci, OSType* fileType,
                                                          OSType* fileCreator) noexcept {
  return WithExporter(ci, [&](ExporterState& s) -> ComponentResult {
    if (fileType == nullptr || fileCreator == nullptr) return paramErr;
    *fileType = s.fileType;
    *fileCreator = s.fileCreator;
    return noErr;
  });
}

ComponentResult GraphicsExportSetOutputFileTypeAndCreator(ComponentInstance ci, OSType fileType,
                                                          OSType fileCreator) noexcept {
  return WithExporter(ci, [&](ExporterState& s) -> ComponentResult {
    s.fileType = fileType;
    s.fileCreator = fileCreator;
    return noErr;
  });
}

}  // namespace qtl
