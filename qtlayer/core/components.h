// The live component instances: those the library opened (component_kinds.h says which kinds)
// until CloseComponent disposes of them. Each instance carries the state of its kind of component.
#pragma once

#include <memory>
#include <string>

#include "qtlayer/dispatch.h"
#include "qtlayer/core/reference_storage.h"

namespace qtl {
struct ExportFormat;  // graphics_exporters.h
}

// The standard sound dialog's settings, in the widths SCSetInfo and SCGetInfo exchange.
struct StandardSoundSettings {
  uint32_t sampleRate = 44100u << 16;  // unsigned 16.16
  int16_t sampleSize = 16;
  int16_t numChannels = 2;
  OSType compression = kTwosComplement;
};

// A graphics exporter's format, options, input and output file.
struct ExporterState {
  const qtl::ExportFormat* format = nullptr;
  CodecQ quality = 0;
  uint32_t targetDataSize = 0;  // 0: none
  bool dither = true;
  OSType fileType = 0;
  OSType fileCreator = 0;
  PicHandle inputPicture = nullptr;  // the input is one of these two, read when exporting
  GWorldPtr inputWorld = nullptr;
  std::string outputPath;  // empty until an output file is set
};

struct QTLComponent : qtl::NeverReusedStorage {
  OSType type = 0;
  OSType subType = 0;
  StandardSoundSettings sound;  // StandardCompressionType / StandardCompressionSubTypeSound
  ExporterState exporter;       // GraphicsExporterComponentType
};

namespace qtl {

// Makes a new instance live and hands it out; it is the library's until CloseComponent.
ComponentInstance AddLiveComponent(std::unique_ptr<QTLComponent> component);
OSErr QTL_CALL CloseComponent(ComponentInstance ci) noexcept;

// The instance if it is open; null for anything else.
QTLComponent* LiveComponent(ComponentInstance ci) noexcept;

}  // namespace qtl
