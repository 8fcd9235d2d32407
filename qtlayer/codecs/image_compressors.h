// The image compressors behind compression sequences: uncompressed 'raw ' pixels at depths 16, 24
// and 32, PNG over libpng, JPEG over libjpeg-turbo, and H.264 ('avc1') and MPEG-4 ('mp4v') over
// libavcodec. Each writes what a movie file of its codec holds, so that other programs decode the
// samples: rows as a 'raw ' sample stores them, one PNG or baseline JPEG file per frame, one
// length-prefixed access unit (H.264) or one VOP (MPEG-4) per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qtlayer/dispatch.h"

namespace qtl {

// The frame to compress: rows of `format` pixels, the first at `base`, top to bottom.
struct SourceFrame {
  const uint8_t* base = nullptr;
  int32_t rowBytes = 0;
  OSType format = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct CompressorSettings {
  OSType codecType = 0;
  int16_t depth = 0;            // of the compressed pixels (for 'raw ': 16, 24 or 32)
  uint32_t spatialQuality = 0;  // 0 (lowest) ... 1023 (highest), 512 normal
  uint32_t temporalQuality = 0;
  int32_t keyFrameRate = 0;     // a key frame every so many frames; 0: the first frame only
};

// One running sequence of one codec at one frame size. Not copyable; one caller thread.
class ImageCompressor {
 public:
  virtual ~ImageCompressor() = default;
  // Compresses one frame into `out` (room for `capacity` bytes): its size and whether it is a key
  // frame. codecErr when the encoder fails or the frame does not fit.
  virtual OSErr Compress(const SourceFrame& frame, uint8_t* out, size_t capacity, size_t& size,
                         bool& keyFrame) = 0;
};

// What the codec table knows of one codec.
struct CompressorInfo {
  OSType codecType;
  const char* name;          // the compressor name an image description carries
  bool lossless;
};

// The codec's entry; null for a type nothing here compresses (H.264 also when the build leaves
// its encoder out).
const CompressorInfo* FindCompressor(OSType codecType) noexcept;

// Whether the codec compresses frames of `depth` (raw: 16, 24, 32; png: 24, 32; the others 24).
bool CompressorTakesDepth(OSType codecType, int16_t depth) noexcept;

// The depth the image description states for frames compressed at `depth`.
int16_t DescriptionDepth(OSType codecType, int16_t depth) noexcept;

// The largest compressed frame of that size; every Compress of a frame of it fits. 0 for a size
// larger than the image codecs take (IsAcceptableImageSize).
size_t MaxCompressedSize(OSType codecType, int32_t width, int32_t height, int16_t depth) noexcept;

// A compressor for frames of width x height. `extensions` receives the atoms the image
// description carries after its 86 bytes (H.264's 'avcC', MPEG-4's 'esds'), in file order.
// noCodecErr for an unknown codec or depth, paramErr for a size the codec cannot take,
// memFullErr when the encoder cannot be opened.
OSErr NewImageCompressor(const CompressorSettings& settings, int32_t width, int32_t height,
                         std::unique_ptr<ImageCompressor>& compressor,
                         std::vector<uint8_t>& extensions);

}  // namespace qtl
