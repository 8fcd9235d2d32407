// Movies of two frames that ffmpeg makes at the sizes, chroma layouts and codecs where the
// decoders' and the colour converter's blocks meet a picture's edges, each with ffmpeg's own
// decode of its frames to B, G, R, A bytes: the frames a picture of the movie must equal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xolm::testing {

struct FrameCase {
  std::string codec;   // ffmpeg's encoder: libx264, libx265, mpeg4, mpeg2video
  std::string chroma;  // its pixel format: yuv420p, yuv422p, yuv444p
  int width = 0, height = 0;
  std::string Name() const;
};

// The whole table (every width 1 to 17 and the wide ones, heights 1, 2 and 16, every chroma
// layout each codec has), or its smaller form, which keeps a width of every kind (odd, even,
// below and above a block of 16, just past a multiple of 8) at every height. Sizes the encoder
// refuses (odd sides in 4:2:0, HEVC below 16 x 16) are not in it.
std::vector<FrameCase> FrameCases(bool whole);

constexpr int kTableFrames = 2;

struct FrameFixture {
  FrameCase frameCase;
  std::string path;                          // the movie, 25 frames a second
  std::vector<std::vector<uint8_t>> frames;  // ffmpeg's decode of each frame, B G R A
};

// Makes the movies of `cases` in `dir`, one ffmpeg run per size for the movies and one for their
// decode; throws std::runtime_error when ffmpeg fails.
std::vector<FrameFixture> MakeFrameFixtures(const std::string& dir, const std::vector<FrameCase>& cases);

}  // namespace xolm::testing
