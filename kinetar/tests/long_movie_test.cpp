// A three-hour movie of 48 kHz stereo 16-bit sound (518,400,000 samples) opened, walked and
// saved through the host with a small index: the sample tables are kept as the file stores them,
// in runs, not as a record per sample. The file is made here with the tables only; its 2 GB of
// sample data is a hole in a sparse file.
#include <cstdio>
#include <string>
#include <vector>

#include "kinetar/tests/movie_fixture.h"
#include "test_support/peak_memory.h"
#include "test_support/sparse_file.h"

namespace kinetar::testing {
namespace {

using xolmhost::Object;
using xolmhost::Value;

constexpr uint32_t kRate = 48000;
constexpr uint32_t kSeconds = 3 * 3600;
constexpr uint32_t kSamples = kRate * kSeconds;
constexpr uint32_t kFrameBytes = 4;        // two 16-bit channels
constexpr uint32_t kSamplesPerChunk = 1024;  // as a muxer interleaves them
constexpr uint32_t kMovieScale = 1000;

// Big-endian atoms, built in memory.
class Atoms {
 public:
  void U16(uint32_t v) { bytes_.push_back(uint8_t(v >> 8)), bytes_.push_back(uint8_t(v)); }
  void U32(uint32_t v) { U16(v >> 16), U16(v & 0xFFFF); }
  void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void Text(const char* s) { bytes_.insert(bytes_.end(), s, s + std::char_traits<char>::length(s)); }
  size_t Begin(const char* type) {
    const size_t at = bytes_.size();
    U32(0);
    Text(type);
    return at;
  }
  size_t BeginFull(const char* type) {
    const size_t at = Begin(type);
    U32(0);  // version 0, no flags
    return at;
  }
  void End(size_t at) {
    const auto size = static_cast<uint32_t>(bytes_.size() - at);
    for (int i = 0; i < 4; ++i) bytes_[at + i] = uint8_t(size >> (24 - 8 * i));
  }
  void Matrix() {
    for (uint32_t v : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) U32(v);
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> MovieAtom(uint64_t dataOffset) {
  Atoms a;
  const size_t moov = a.Begin("moov");
  const size_t mvhd = a.BeginFull("mvhd");
  a.Zeros(8);
  a.U32(kMovieScale);
  a.U32(kSeconds * kMovieScale);
  a.U32(0x10000);
  a.U16(0x100);
  a.Zeros(10);
  a.Matrix();
  a.Zeros(24);
  a.U32(2);
  a.End(mvhd);
  const size_t trak = a.Begin("trak");
  const size_t tkhd = a.Begin("tkhd");
  a.U32(0xF);  // version 0; enabled, in movie, in preview, in poster
  a.Zeros(8);
  a.U32(1);
  a.Zeros(4);
  a.U32(kSeconds * kMovieScale);
  a.Zeros(12);
  a.U16(0x100);
  a.Zeros(2);
  a.Matrix();
  a.Zeros(8);
  a.End(tkhd);
  const size_t mdia = a.Begin("mdia");
  const size_t mdhd = a.BeginFull("mdhd");
  a.Zeros(8);
  a.U32(kRate);
  a.U32(kSamples);
  a.Zeros(4);
  a.End(mdhd);
  const size_t hdlr = a.BeginFull("hdlr");
  a.Text("mhlrsoun");
  a.Zeros(12);
  a.Text("\x05Sound");
  a.End(hdlr);
  const size_t minf = a.Begin("minf");
  const size_t smhd = a.BeginFull("smhd");
  a.Zeros(4);
  a.End(smhd);
  const size_t stbl = a.Begin("stbl");
  const size_t stsd = a.BeginFull("stsd");
  a.U32(1);
  const size_t sowt = a.Begin("sowt");
  a.Zeros(6);
  a.U16(1);  // data reference index
  a.Zeros(8);
  a.U16(2);   // channels
  a.U16(16);  // bits
  a.Zeros(4);
  a.U32(kRate << 16);
  a.End(sowt);
  a.End(stsd);
  const size_t stts = a.BeginFull("stts");
  a.U32(1);
  a.U32(kSamples);
  a.U32(1);
  a.End(stts);
  const size_t stsc = a.BeginFull("stsc");
  a.U32(1);
  a.U32(1);
  a.U32(kSamplesPerChunk);
  a.U32(1);
  a.End(stsc);
  const size_t stsz = a.BeginFull("stsz");
  a.U32(kFrameBytes);
  a.U32(kSamples);
  a.End(stsz);
  constexpr uint32_t chunks = (kSamples + kSamplesPerChunk - 1) / kSamplesPerChunk;
  static_assert(chunks * kSamplesPerChunk == kSamples);
  const size_t stco = a.BeginFull("stco");
  a.U32(chunks);
  for (uint64_t c = 0; c < chunks; ++c) a.U32(uint32_t(dataOffset + c * kSamplesPerChunk * kFrameBytes));
  a.End(stco);
  a.End(stbl);
  a.End(minf);
  a.End(mdia);
  a.End(trak);
  a.End(moov);
  return a.Bytes();
}

// ftyp, an mdat whose 2 GB of zeros are a hole, then the movie atom.
void WriteLongMovie(const std::string& path) {
  const uint8_t head[] = {0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ', 0x20, 0x05, 0x03, 0,
                          'q', 't', ' ', ' '};
  const uint64_t dataBytes = uint64_t{kSamples} * kFrameBytes;
  const uint64_t mdatSize = 8 + dataBytes;
  ASSERT_LT(mdatSize, uint64_t{1} << 32);
  const uint8_t mdat[] = {uint8_t(mdatSize >> 24), uint8_t(mdatSize >> 16), uint8_t(mdatSize >> 8),
                          uint8_t(mdatSize), 'm', 'd', 'a', 't'};
  const std::vector<uint8_t> moov = MovieAtom(sizeof head + sizeof mdat);
  ASSERT_TRUE(xolm::testing::WriteSparseFile(
      path, {{0, head}, {sizeof head, mdat}, {sizeof head + mdatSize, moov}}));
}

class LongMovieTest : public KinetarTest {};

TEST_F(LongMovieTest, ThreeHoursOfSoundOpenWalkAndSaveInASmallIndex) {
  const std::string path = scratch.file("three-hours.mov");
  WriteLongMovie(path);
  EXPECT_EQ(Probe(path, "stream=nb_frames"), "nb_frames=" + std::to_string(kSamples) + "\n");

  xolm::testing::RestartPeakResident();
  const int64_t before = xolm::testing::ResidentKiB();
  {
    Object movie = openMovie(path);
    ASSERT_FALSE(movie.isNil());
    EXPECT_EQ(host.get(movie, "Duration").d(), double(kSeconds));
    Object track = host.invoke(movie, "Track", {1}).obj();
    EXPECT_EQ(host.get(track, "TimeDuration").i(), int32_t(kSamples));
    EXPECT_EQ(host.invoke(track, "DataSize", {0, int32_t(kSeconds * kMovieScale)}).i(),
              int32_t(std::min<uint64_t>(uint64_t{kSamples} * kFrameBytes, INT32_MAX)));
    EXPECT_EQ(host.invoke(track, "DataSize", {int32_t(kMovieScale), int32_t(kMovieScale)}).i(),
              int32_t(kRate * kFrameBytes));

    // Through the whole movie: a few steps from each minute, then the last sample's time.
    host.invoke(track, "FindFirstSample");
    EXPECT_EQ(host.get(movie, "TimeValue").i(), 0);
    for (int32_t minute = 0; minute < int32_t(kSeconds / 60); ++minute) {
      const int32_t at = minute * 60 * int32_t(kMovieScale) + 7;
      host.set(movie, "TimeValue", at);
      for (int step = 1; step <= 3; ++step) {
        host.invoke(track, "FindNextSample");
        ASSERT_EQ(host.get(movie, "TimeValue").i(), at + step) << "minute " << minute;
      }
    }
    host.set(movie, "TimeValue", int32_t(kSeconds * kMovieScale) - 1);
    host.invoke(track, "FindNextSample");
    EXPECT_TRUE(host.get(movie, "EOF").b());
    host.invoke(track, "FindFirstKeyFrame");
    EXPECT_EQ(host.get(movie, "TimeValue").i(), 0);

    // A change, so that releasing the movie saves it.
    Object userData = host.get(movie, "UserData").obj();
    host.invoke(userData, "SetUserDataText", {"\xA9nam", 1, "Three hours", 0});
  }
  const int64_t peak = xolm::testing::PeakResidentKiB();
  const int64_t after = xolm::testing::ResidentKiB();
  std::printf("three-hour movie: resident %lld KiB before, %lld KiB after, peak %lld KiB (+%lld KiB)\n",
              (long long)before, (long long)after, (long long)peak, (long long)(peak - before));
  ASSERT_GE(before, 0);
  EXPECT_LT(peak - before, 64 * 1024);

  Object movie = openMovie(path);
  ASSERT_FALSE(movie.isNil());
  Value title;
  EXPECT_TRUE(host.invoke(host.get(movie, "UserData").obj(), "GetUserDataText",
                          {"\xA9nam", 1, xolmhost::ByRef(title), 0}).b());
  EXPECT_EQ(title.bytes(), "Three hours");
  EXPECT_EQ(Probe(path, "stream=nb_frames"), "nb_frames=" + std::to_string(kSamples) + "\n");
}

}  // namespace
}  // namespace kinetar::testing
