#include "test_support/frame_table.h"

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <utility>

#include "test_support/command.h"

namespace xolm::testing {
namespace {

// The chroma layouts each codec has.
const std::vector<std::pair<std::string, std::vector<std::string>>> kCodecs = {
    {"libx264", {"yuv420p", "yuv422p", "yuv444p"}},
    {"mpeg4", {"yuv420p"}},
    {"mpeg2video", {"yuv420p", "yuv422p"}},
    {"libx265", {"yuv420p", "yuv422p", "yuv444p"}},
};

bool Encodable(const FrameCase& c) {
  const bool halfWidth = c.chroma != "yuv444p", halfHeight = c.chroma == "yuv420p";
  if (c.codec == "libx264" && ((halfWidth && c.width % 2 != 0) || (halfHeight && c.height % 2 != 0)))
    return false;
  if (c.codec == "libx265" && (c.width < 16 || c.height < 16 || (halfWidth && c.width % 2 != 0)))
    return false;
  return true;
}

std::string Encoder(const FrameCase& c) {
  return c.codec == "libx265" ? "libx265 -x265-params log-level=none" : c.codec;
}

void Run(const std::string& command) {
  if (RunCommand(command).status != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

std::string FrameCase::Name() const {
  return codec + "-" + chroma + "-" + std::to_string(width) + "x" + std::to_string(height);
}

std::vector<FrameCase> FrameCases(bool whole) {
  std::vector<int> widths;
  if (whole) {
    for (int w = 1; w <= 17; ++w) widths.push_back(w);
    for (int w : {120, 200, 322, 330, 360, 424, 642, 854, 856, 1000, 1018, 1366, 4100}) widths.push_back(w);
  } else {
    widths = {1, 9, 17, 40, 854};
  }
  std::vector<FrameCase> cases;
  for (const auto& [codec, chromas] : kCodecs)
    for (const std::string& chroma : chromas)
      for (int height : {1, 2, 16})
        for (int width : widths)
          if (FrameCase c{codec, chroma, width, height}; Encodable(c)) cases.push_back(c);
  return cases;
}

std::vector<FrameFixture> MakeFrameFixtures(const std::string& dir, const std::vector<FrameCase>& cases) {
  std::map<std::pair<int, int>, std::vector<FrameFixture>> bySize;
  for (const FrameCase& c : cases)
    bySize[{c.width, c.height}].push_back({c, dir + "/" + c.Name() + ".mov", {}});
  std::vector<FrameFixture> fixtures;
  for (auto& [size, group] : bySize) {
    const auto [width, height] = size;
    // Scaled down from a larger test picture: ffmpeg's sources make nothing smaller than 2 x 2.
    std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=64x48:rate=25";
    std::string decode = "ffmpeg -v error -y";
    for (size_t i = 0; i < group.size(); ++i) {
      const FrameCase& c = group[i].frameCase;
      make += " -map 0 -frames:v " + std::to_string(kTableFrames) + " -vf scale=" + std::to_string(width) +
              ":" + std::to_string(height) + ",setsar=1 -c:v " + Encoder(c) + " -pix_fmt " + c.chroma + " " +
              ShellQuoted(group[i].path);
      decode += " -i " + ShellQuoted(group[i].path);
    }
    for (size_t i = 0; i < group.size(); ++i)
      decode += " -map " + std::to_string(i) + ":v -f rawvideo -pix_fmt bgra " +
                ShellQuoted(group[i].path + ".bgra");
    Run(make);
    Run(decode);
    const size_t frameBytes = size_t(width) * size_t(height) * 4;
    for (FrameFixture& fixture : group) {
      std::ifstream in(fixture.path + ".bgra", std::ios::binary);
      const std::string raw{std::istreambuf_iterator<char>(in), {}};
      if (raw.size() != frameBytes * kTableFrames)
        throw std::runtime_error("ffmpeg decoded " + std::to_string(raw.size()) + " bytes of " +
                                 fixture.frameCase.Name());
      for (size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes)
        fixture.frames.emplace_back(raw.begin() + std::ptrdiff_t(at),
                                    raw.begin() + std::ptrdiff_t(at + frameBytes));
      fixtures.push_back(std::move(fixture));
    }
  }
  return fixtures;
}

}  // namespace xolm::testing
