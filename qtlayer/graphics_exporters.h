// Graphics exporters: components of type 'grex', one per image file format (the subtype), each
// writing pictures and offscreen worlds as files of its format through image_encoders.h. An
// instance keeps its input, its output file and its options (compression quality, target data
// size, dithering, the output's file type and creator) from the calls that set them; DoExport
// writes the whole file under a temporary name and renames it over the target (replaced_file.h).
// Options a format does not have are refused with badComponentSelector, and
// ComponentFunctionImplemented says so beforehand. RequestSettings shows the format's settings to
// the dialog responder as "NAME Export Settings": quality=N (0...1024) for JPEG and WebP,
// dither=on|off for GIF.
#pragma once

#include "qtlayer/dispatch.h"

struct QTLComponent;

namespace qtl {

struct ExportFormat;

// The format of a subtype (0: the first); null when no exporter writes it.
const ExportFormat* FindExportFormat(OSType subType) noexcept;
OSType SubTypeOf(const ExportFormat& format) noexcept;
// Fills a new instance's exporter state with the format's defaults.
void StartExporter(QTLComponent& component, const ExportFormat& format) noexcept;

ComponentResult QTL_CALL ComponentFunctionImplemented(ComponentInstance ci, int16_t ftnNumber) noexcept;

ComponentResult QTL_CALL GraphicsExportSetInputPicture(ComponentInstance ci, PicHandle picture) noexcept;
ComponentResult QTL_CALL GraphicsExportSetInputGWorld(ComponentInstance ci, GWorldPtr world) noexcept;
ComponentResult QTL_CALL GraphicsExportSetOutputFile(ComponentInstance ci, const FSSpec* spec) noexcept;
ComponentResult QTL_CALL GraphicsExportDoExport(ComponentInstance ci, uint32_t* actualSizeWritten) noexcept;
ComponentResult QTL_CALL GraphicsExportRequestSettings(ComponentInstance ci, void* filterProc, void* refCon) noexcept;
ComponentResult QTL_CALL GraphicsExportSetCompressionQuality(ComponentInstance ci, CodecQ quality) noexcept;
ComponentResult QTL_CALL GraphicsExportGetCompressionQuality(ComponentInstance ci, CodecQ* quality) noexcept;
ComponentResult QTL_CALL GraphicsExportSetTargetDataSize(ComponentInstance ci, uint32_t targetDataSize) noexcept;
ComponentResult QTL_CALL GraphicsExportGetTargetDataSize(ComponentInstance ci, uint32_t* targetDataSize) noexcept;
ComponentResult QTL_CALL GraphicsExportGetDefaultFileNameExtension(ComponentInstance ci, OSType* extension) noexcept;
ComponentResult QTL_CALL GraphicsExportGetOutputFileTypeAndCreator(ComponentInstance ci, OSType* fileType,
                                                                   OSType* fileCreator) noexcept;
ComponentResult QTL_CALL GraphicsExportSetOutputFileTypeAndCreator(ComponentInstance ci, OSType fileType,
                                                                   OSType fileCreator) noexcept;

// The libjpeg quality (1...100) of a compression quality: monotonic, 512 (normal) gives 75.
int JpegQualityOf(CodecQ quality) noexcept;

}  // namespace qtl
