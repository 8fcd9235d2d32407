// H.264 ('avc1', libavcodec's libx264 encoder) and MPEG-4 part 2 ('mp4v', libavcodec's own
// encoder) compressors: one packet per frame and no frame reordering (no B-frames, no look-ahead),
// so samples go into the movie in display order, a key frame every keyFrameRate frames.
#pragma once

#include <memory>
#include <vector>

#include "qtlayer/codecs/image_compressors.h"

namespace qtl {

inline constexpr OSType kH264CodecType = QTL_FOUR_CC('a', 'v', 'c', '1');
inline constexpr OSType kMpeg4CodecType = QTL_FOUR_CC('m', 'p', '4', 'v');

// Whether H.264 can be compressed: the build includes it (XOLM_WITH_X264) and libavcodec has the
// libx264 encoder.
bool HasH264Encoder() noexcept;

// As NewImageCompressor, for the two codecs above. Frames of odd width or height are paramErr
// (4:2:0 chroma needs even sides).
OSErr NewAvCompressor(const CompressorSettings& settings, int32_t width, int32_t height,
                      std::unique_ptr<ImageCompressor>& compressor, std::vector<uint8_t>& extensions);

}  // namespace qtl
