// The live component instances: those the library opened (component_kinds.h says which kinds)
// until CloseComponent disposes of them. Each instance carries the state of its kind of component.
#pragma once

#include <memory>
#include <string>

#include "qtlayer/dispatch.h"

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

// The standard image dialog's settings, and the compression sequence it runs with them.
struct StandardImageSettings {
  CodecType codecType = 0x72617720;  // 'raw '
  int16_t depth = 16;
  CodecQ spatialQuality = codecNormalQuality;
  CodecQ temporalQuality = codecNormalQuality;
  Fixed frameRate = 0;
  int32_t keyFrameRate = 16;
};
struct StandardImageRun {
  ImageSequence sequence = 0;
  ImageDescriptionHandle description = nullptr;  // the sequence's, owned by the component
  Handle data = nullptr;                         // receives each compressed frame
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

struct QTLComponent {
  OSType type = 0;
  OSType subType = 0;
  StandardSoundSettings sound;  // StandardCompressionType / StandardCompressionSubTypeSound
  ExporterState exporter;       // GraphicsExporterComponentType
  StandardImageSettings image;  // StandardCompressionType / StandardCompressionSubType
  StandardImageRun imageRun;
  // Set by the component's own code at the top of the library while the instance holds
  // resources of other wings; CloseComponent calls it before the instance goes.
  void (*releaseResources)(QTLComponent& component) noexcept = nullptr;
};

namespace qtl {

// Makes a new instance live and hands it out; it is the library's until CloseComponent.
ComponentInstance AddLiveComponent(std::unique_ptr<QTLComponent> component);
OSErr QTL_CALL CloseComponent(ComponentInstance ci) noexcept;
// The open instances of one type, or of every type for 0.
int32_t QTL_CALL CountOpenComponents(OSType componentType) noexcept;

// The instance if it is open; null for anything else.
QTLComponent* LiveComponent(ComponentInstance ci) noexcept;
// The instance if it is open and of this type and subtype; null for anything else.
QTLComponent* LiveComponentOf(ComponentInstance ci, OSType type, OSType subType) noexcept;

}  // namespace qtl
