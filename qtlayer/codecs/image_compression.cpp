#include "qtlayer/codecs/image_compression.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "qtlayer/codecs/image_compressors.h"
#include "qtlayer/core/errors.h"
#include "qtlayer/core/handles.h"
#include "qtlayer/core/sequence_numbers.h"
#include "qtlayer/imaging/pixel_formats.h"
#include "qtlayer/imaging/quickdraw.h"

namespace qtl {
namespace {

struct Sequence {
  std::unique_ptr<ImageCompressor> compressor;
  int32_t width = 0;
  int32_t height = 0;
  size_t maxSize = 0;
};

std::map<ImageSequence, Sequence>& Sequences() {
  static std::map<ImageSequence, Sequence> sequences;
  return sequences;
}

Sequence* SequenceOf(ImageSequence id) {
  auto& sequences = Sequences();
  const auto found = sequences.find(id);
  return found == sequences.end() ? nullptr : &found->second;
}

// The frame `rect` (the pixel map's bounds when null) selects: inside the bounds and not empty.
bool FrameOf(PixMapHandle src, const Rect* rect, SourceFrame& frame) {
  const QTLPixMap* map = PixMapOf(src);
  if (map == nullptr || map->baseAddr == nullptr || BytesPerPixel(map->format) == 0) return false;
  const Rect r = rect != nullptr ? *rect : map->bounds;
  const Rect& b = map->bounds;
  if (r.left >= r.right || r.top >= r.bottom || r.left < b.left || r.top < b.top ||
      r.right > b.right || r.bottom > b.bottom)
    return false;
  frame.format = map->format;
  frame.rowBytes = map->rowBytes;
  frame.width = r.right - r.left;
  frame.height = r.bottom - r.top;
  frame.base = map->baseAddr + static_cast<ptrdiff_t>(r.top - b.top) * map->rowBytes +
               static_cast<ptrdiff_t>(r.left - b.left) * BytesPerPixel(map->format);
  return true;
}

// The depth a sequence compresses to: the one asked, or the source's for 0.
int16_t DepthFor(int16_t colorDepth, const SourceFrame& frame) {
  return colorDepth != 0 ? colorDepth : DepthOfFormat(frame.format);
}

void PutPascalName(unsigned char (&field)[32], const char* name) {
  const size_t length = std::min<size_t>(std::strlen(name), 31);
  field[0] = static_cast<unsigned char>(length);
  std::memcpy(field + 1, name, length);
}

// The description of the sequence's frames, in native byte order, with its extension atoms.
bool FillDescription(ImageDescriptionHandle desc, const CompressorSettings& s, int32_t width,
                     int32_t height, const std::vector<uint8_t>& extensions) {
  ImageDescription d{};
  d.idSize = static_cast<int32_t>(sizeof d + extensions.size());
  d.cType = s.codecType;
  d.version = 1;
  d.revisionLevel = 1;
  d.temporalQuality = s.temporalQuality;
  d.spatialQuality = s.spatialQuality;
  d.width = static_cast<int16_t>(width);
  d.height = static_cast<int16_t>(height);
  d.hRes = d.vRes = 72 << 16;
  d.frameCount = 1;
  PutPascalName(d.name, FindCompressor(s.codecType)->name);
  d.depth = DescriptionDepth(s.codecType, s.depth);
  d.clutID = -1;
  std::vector<uint8_t> bytes(sizeof d);
  std::memcpy(bytes.data(), &d, sizeof d);
  bytes.insert(bytes.end(), extensions.begin(), extensions.end());
  return AssignHandle(reinterpret_cast<Handle>(desc), bytes.data(), bytes.size());
}

}  // namespace

OSErr GetMaxCompressionSize(PixMapHandle src, const Rect* srcRect, int16_t colorDepth,
                            CodecQ /*quality*/, CodecType cType, CompressorComponent /*codec*/,
                            int32_t* size) noexcept {
  SourceFrame frame;
  if (size == nullptr || !FrameOf(src, srcRect, frame)) return Fail(paramErr);
  const int16_t depth = DepthFor(colorDepth, frame);
  if (!CompressorTakesDepth(cType, depth)) return Fail(noCodecErr);
  const size_t largest = MaxCompressedSize(cType, frame.width, frame.height, depth);
  if (largest == 0) return Fail(paramErr);
  *size = static_cast<int32_t>(largest);
  return Succeed();
}

OSErr CompressSequenceBegin(ImageSequence* seqID, PixMapHandle src, PixMapHandle /*prev*/,
                            const Rect* srcRect, const Rect* /*prevRect*/, int16_t colorDepth,
                            CodecType cType, CompressorComponent /*codec*/, CodecQ spatialQuality,
                            CodecQ temporalQuality, int32_t keyFrameRate, CTabHandle /*ctable*/,
                            CodecFlags /*flags*/, ImageDescriptionHandle desc) noexcept {
  return Guarded<OSErr>(memFullErr, [&] {
    SourceFrame frame;
    if (seqID == nullptr || !FrameOf(src, srcRect, frame)) return Fail(paramErr);
    if (!IsLiveHandle(reinterpret_cast<Handle>(desc))) return Fail(nilHandleErr);
    const CompressorSettings settings{cType, DepthFor(colorDepth, frame), spatialQuality,
                                      temporalQuality, keyFrameRate};
    Sequence sequence;
    std::vector<uint8_t> extensions;
    if (const OSErr err = NewImageCompressor(settings, frame.width, frame.height,
                                             sequence.compressor, extensions);
        err != noErr)
      return Fail(err);
    if (!FillDescription(desc, settings, frame.width, frame.height, extensions))
      return Fail(memFullErr);
    sequence.width = frame.width;
    sequence.height = frame.height;
    sequence.maxSize = MaxCompressedSize(cType, frame.width, frame.height, settings.depth);
    const ImageSequence id = NewSequenceNumber();
    Sequences().emplace(id, std::move(sequence));
    *seqID = id;
    return Succeed();
  });
}

// `data` holds the GetMaxCompressionSize bytes of the sequence's frames, as the caller sized it.
OSErr CompressSequenceFrame(ImageSequence seqID, PixMapHandle src, const Rect* srcRect,
                            CodecFlags /*flags*/, Ptr data, int32_t* dataSize, uint8_t* similarity,
                            void* /*asyncCompletionProc*/) noexcept {
  return Guarded<OSErr>(memFullErr, [&] {
    Sequence* sequence = SequenceOf(seqID);
    if (sequence == nullptr) return Fail(paramErr);
    SourceFrame frame;
    if (data == nullptr || dataSize == nullptr || !FrameOf(src, srcRect, frame) ||
        frame.width != sequence->width || frame.height != sequence->height)
      return Fail(paramErr);
    size_t size = 0;
    bool keyFrame = false;
    if (const OSErr err = sequence->compressor->Compress(
            frame, reinterpret_cast<uint8_t*>(data), sequence->maxSize, size, keyFrame);
        err != noErr)
      return Fail(err);
    *dataSize = static_cast<int32_t>(size);
    // Similarity to the previous frame: 0 marks a key frame, which depends on no other.
    if (similarity != nullptr) *similarity = keyFrame ? 0 : 128;
    return Succeed();
  });
}

OSErr EndCompressionSequence(ImageSequence seqID) noexcept {
  if (Sequences().erase(seqID) == 0) return Fail(paramErr);
  return Succeed();
}

int32_t SequenceMaxCompressedSize(ImageSequence seqID) noexcept {
  const Sequence* sequence = SequenceOf(seqID);
  return sequence != nullptr ? static_cast<int32_t>(sequence->maxSize) : 0;
}

}  // namespace qtl
