// QTGraphicsExporter: a thin wrapper around one graphics exporter component of the media
// library, made by GetQTGraphicsExporter for a format's four-char code. Its properties read and
// set the component's options directly; SavePicture writes a host Picture to a file.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/values.h"
#include "qtlayer/dispatch.h"

namespace kinetar {

extern xolm::ClassRecord kGraphicsExporterClass;

struct GraphicsExporterData {
  ComponentInstance exporter;  // nil in an object GetQTGraphicsExporter did not make
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(GraphicsExporterData) == 4);
#endif

// Global method "GetQTGraphicsExporter(format as string) As QTGraphicsExporter".
xolm::ObjectRef GetQTGraphicsExporter(xolm::StringRef format) noexcept;
void DestroyGraphicsExporter(xolm::ObjectRef self) noexcept;

bool ExporterHasSettingsDialog(xolm::ObjectRef self) noexcept;
xolm::StringRef ExporterDefaultExtension(xolm::ObjectRef self) noexcept;
xolm::StringRef ExporterSettingsDescription(xolm::ObjectRef self) noexcept;
int32_t ExporterDesiredTargetDataSize(xolm::ObjectRef self) noexcept;
void SetExporterDesiredTargetDataSize(xolm::ObjectRef self, int32_t param, int32_t size) noexcept;
int32_t ExporterCompressionQuality(xolm::ObjectRef self) noexcept;
void SetExporterCompressionQuality(xolm::ObjectRef self, int32_t param, int32_t quality) noexcept;
xolm::StringRef ExporterOutputFileType(xolm::ObjectRef self) noexcept;
void SetExporterOutputFileType(xolm::ObjectRef self, int32_t param, xolm::StringRef code) noexcept;
xolm::StringRef ExporterOutputFileCreator(xolm::ObjectRef self) noexcept;
void SetExporterOutputFileCreator(xolm::ObjectRef self, int32_t param, xolm::StringRef code) noexcept;

// "RequestSettings As Boolean" and "SavePicture(location As FolderItem, image As Picture) As Boolean".
bool RequestExporterSettings(xolm::ObjectRef self) noexcept;
bool SavePicture(xolm::ObjectRef self, xolm::ObjectRef location, xolm::ObjectRef image) noexcept;

}  // namespace kinetar
