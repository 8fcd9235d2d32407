#include "kinetar/graphics_exporter.h"

#include "host/services.h"
#include "kinetar/folder_item_files.h"
#include "kinetar/picture_conversion.h"
#include "kinetar/quicktime.h"

namespace kinetar {
namespace {

using xolm::ObjectRef;
using xolm::StringRef;
namespace host = xolm::host;

// Every call below goes to the exporter only when there is one: without the media library the
// routines answer 0, which would read as success.
ComponentInstance ExporterOf(ObjectRef self) {
  return xolm::DataOf<GraphicsExporterData>(self, kGraphicsExporterClass).exporter;
}

struct TypeAndCreator {
  OSType fileType = 0;
  OSType fileCreator = 0;
  bool known = false;
};

TypeAndCreator ReadTypeAndCreator(ObjectRef self) {
  TypeAndCreator codes;
  codes.known = ExporterOf(self) != nullptr &&
                qt::GraphicsExportGetOutputFileTypeAndCreator(ExporterOf(self), &codes.fileType,
                                                              &codes.fileCreator) == noErr;
  if (!codes.known) codes = {};
  return codes;
}

// Hands the picture's pixels to the exporter as its description's kind says; a kind-5 bitmap
// becomes a new picture in `converted`, which the caller kills. False when there is no input:
// an unknown kind, or an input the exporter refused (which would leave an earlier input in
// place to be exported instead).
bool SetInput(ComponentInstance exporter, const xolm::PictureDescription& d, PicHandle& converted) {
  switch (d.kind) {
    case kPictureKind: return qt::GraphicsExportSetInputPicture(exporter, static_cast<PicHandle>(d.data)) == noErr;
    case kWorldKind: return qt::GraphicsExportSetInputGWorld(exporter, static_cast<GWorldPtr>(d.data)) == noErr;
    case kBitmapKind:
      if (qt::NewPictureFromDIB(static_cast<Handle>(d.data), &converted) != noErr) converted = nullptr;
      return converted != nullptr && qt::GraphicsExportSetInputPicture(exporter, converted) == noErr;
    default: return false;
  }
}

}  // namespace

ObjectRef GetQTGraphicsExporter(StringRef format) noexcept {
  ComponentInstance exporter = nullptr;
  if (qt::OpenADefaultComponent(GraphicsExporterComponentType, FourCharCodeFromString(format), &exporter) != noErr)
    return nullptr;
  ObjectRef object = host::PluginNewInstance("QTGraphicsExporter");
  if (object == nullptr) {
    qt::CloseComponent(exporter);  // nothing else would ever close it
    return nullptr;
  }
  xolm::DataOf<GraphicsExporterData>(object, kGraphicsExporterClass).exporter = exporter;
  return object;
}

void DestroyGraphicsExporter(ObjectRef self) noexcept {
  GraphicsExporterData& data = xolm::DataOf<GraphicsExporterData>(self, kGraphicsExporterClass);
  if (data.exporter != nullptr) qt::CloseComponent(data.exporter);
  data.exporter = nullptr;
}

bool ExporterHasSettingsDialog(ObjectRef self) noexcept {
  return qt::ComponentFunctionImplemented(ExporterOf(self), kGraphicsExportRequestSettingsSelect) != 0;
}

// The code's bytes, most significant first, up to the first zero byte.
StringRef ExporterDefaultExtension(ObjectRef self) noexcept {
  OSType code = 0;
  if (ExporterOf(self) == nullptr || qt::GraphicsExportGetDefaultFileNameExtension(ExporterOf(self), &code) != noErr)
    return nullptr;
  uint8_t text[4];
  int32_t length = 0;
  for (int shift = 24; shift >= 0 && ((code >> shift) & 0xFF) != 0; shift -= 8)
    text[length++] = static_cast<uint8_t>(code >> shift);
  return host::XOLMBuildString(text, length);
}

StringRef ExporterSettingsDescription(ObjectRef) noexcept { return nullptr; }

int32_t ExporterDesiredTargetDataSize(ObjectRef self) noexcept {
  uint32_t size = 0;
  return qt::GraphicsExportGetTargetDataSize(ExporterOf(self), &size) == noErr ? static_cast<int32_t>(size) : 0;
}

void SetExporterDesiredTargetDataSize(ObjectRef self, int32_t, int32_t size) noexcept {
  qt::GraphicsExportSetTargetDataSize(ExporterOf(self), static_cast<uint32_t>(size));
}

int32_t ExporterCompressionQuality(ObjectRef self) noexcept {
  CodecQ quality = 0;
  return qt::GraphicsExportGetCompressionQuality(ExporterOf(self), &quality) == noErr ? static_cast<int32_t>(quality)
                                                                                      : 0;
}

void SetExporterCompressionQuality(ObjectRef self, int32_t, int32_t quality) noexcept {
  qt::GraphicsExportSetCompressionQuality(ExporterOf(self), static_cast<CodecQ>(quality));
}

// Nil when the exporter does not report its codes.
StringRef ExporterOutputFileType(ObjectRef self) noexcept {
  const TypeAndCreator codes = ReadTypeAndCreator(self);
  return codes.known ? StringFromFourCharCode(codes.fileType) : nullptr;
}

StringRef ExporterOutputFileCreator(ObjectRef self) noexcept {
  const TypeAndCreator codes = ReadTypeAndCreator(self);
  return codes.known ? StringFromFourCharCode(codes.fileCreator) : nullptr;
}

// Each write keeps the other code as just read (0 when it could not be read).
void SetExporterOutputFileType(ObjectRef self, int32_t, StringRef code) noexcept {
  const TypeAndCreator codes = ReadTypeAndCreator(self);
  qt::GraphicsExportSetOutputFileTypeAndCreator(ExporterOf(self), FourCharCodeFromString(code), codes.fileCreator);
}

void SetExporterOutputFileCreator(ObjectRef self, int32_t, StringRef code) noexcept {
  const TypeAndCreator codes = ReadTypeAndCreator(self);
  qt::GraphicsExportSetOutputFileTypeAndCreator(ExporterOf(self), codes.fileType, FourCharCodeFromString(code));
}

bool RequestExporterSettings(ObjectRef self) noexcept {
  return ExporterOf(self) != nullptr && qt::GraphicsExportRequestSettings(ExporterOf(self), nullptr, nullptr) == noErr;
}

bool SavePicture(ObjectRef self, ObjectRef location, ObjectRef image) noexcept {
  const ComponentInstance exporter = ExporterOf(self);
  if (exporter == nullptr || image == nullptr) return false;
  FSSpec spec;
  if (!SpecOfFolderItem(location, spec) || qt::GraphicsExportSetOutputFile(exporter, &spec) != noErr) return false;
  xolm::PictureDescription description{};  // kind 0 when the host leaves it untouched
  host::lockPictureDescription(image, &description);
  PicHandle converted = nullptr;
  const bool exported = SetInput(exporter, description, converted) &&
                        qt::GraphicsExportDoExport(exporter, nullptr) == noErr;
  if (converted != nullptr) qt::KillPicture(converted);
  host::unlockPictureDescription(image);
  return exported;
}

}  // namespace kinetar
