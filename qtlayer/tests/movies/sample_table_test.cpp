// The run form of a media's samples against a plain list of the same samples: every lookup by
// number and by time gives what the list gives, and appends of equal samples stay a few runs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "qtlayer/movies/sample_table.h"

namespace qtl {
namespace {

// What the table must answer, worked out from a plain list of samples.
struct PlainSamples {
  std::vector<Sample> samples;
  std::vector<int64_t> starts{0};

  void Add(const Sample& first, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
      Sample s = first;
      s.fileOffset = first.fileOffset + i * first.size;
      samples.push_back(s);
      starts.push_back(starts.back() + s.duration);
    }
  }
  int64_t FirstStartingAfter(int64_t t, bool orAt) const {
    for (size_t i = 0; i < samples.size(); ++i)
      if (orAt ? starts[i] >= t : starts[i] > t) return int64_t(i);
    return -1;
  }
  int64_t SampleAt(int64_t t) const {
    for (size_t i = 0; i < samples.size(); ++i)
      if (starts[i] <= t && t < starts[i + 1]) return int64_t(i);
    return -1;
  }
  int64_t FirstSyncFrom(size_t i) const {
    for (; i < samples.size(); ++i)
      if (samples[i].sync) return int64_t(i);
    return -1;
  }
};

TEST(SampleTable, LookupsAgreeWithAPlainListOfTheSamples) {
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    SampleTable table;
    PlainSamples plain;
    uint64_t end = 1000;  // where the next sample's bytes go when they follow on
    for (int call = 0; call < 60; ++call) {
      Sample s;
      s.size = random() % 4 == 0 ? 0 : 1 + random() % 3;
      s.duration = random() % 5 == 0 ? 0 : 1 + random() % 3;  // some samples last no time
      s.sync = random() % 3 != 0;
      s.descriptionIndex = 1 + random() % 2;
      s.compositionOffset = random() % 4 == 0 ? int32_t(random() % 7) - 3 : 0;
      // Mostly following on from the last bytes (one chunk), sometimes elsewhere.
      s.fileOffset = random() % 3 == 0 ? end + 100 + random() % 50 : end;
      const uint64_t count = 1 + random() % (random() % 2 ? 1 : 6);
      ASSERT_TRUE(table.Append(s, count));
      plain.Add(s, count);
      end = s.fileOffset + count * s.size;
    }
    ASSERT_EQ(table.size(), plain.samples.size());
    EXPECT_EQ(table.TotalDuration(), plain.starts.back());
    for (size_t i = 0; i < plain.samples.size(); ++i) {
      const Sample got = table[i];
      const Sample& want = plain.samples[i];
      ASSERT_TRUE(got.fileOffset == want.fileOffset && got.size == want.size &&
                  got.duration == want.duration && got.descriptionIndex == want.descriptionIndex &&
                  got.sync == want.sync && got.compositionOffset == want.compositionOffset)
          << "sample " << i << ": " << got.fileOffset << "/" << want.fileOffset << " " << got.size << "/"
          << want.size << " " << got.duration << "/" << want.duration << " " << got.descriptionIndex
          << "/" << want.descriptionIndex << " " << got.sync << "/" << want.sync << " "
          << got.compositionOffset << "/" << want.compositionOffset;
      ASSERT_EQ(table.StartOf(i), plain.starts[i]) << i;
      ASSERT_EQ(table.FirstSyncFrom(i), plain.FirstSyncFrom(i)) << i;
    }
    for (int64_t t = -2; t <= plain.starts.back() + 2; ++t) {
      ASSERT_EQ(table.SampleAt(t), plain.SampleAt(t)) << t;
      ASSERT_EQ(table.FirstStartingAfter(t, false), plain.FirstStartingAfter(t, false)) << t;
      ASSERT_EQ(table.FirstStartingAfter(t, true), plain.FirstStartingAfter(t, true)) << t;
    }
  }
}

TEST(SampleTable, EqualSamplesAppendedOneSecondAtATimeStayOneRunAndOneChunk) {
  SampleTable table;
  constexpr uint64_t kRate = 48000;
  for (uint64_t second = 0; second < 3600; ++second)
    ASSERT_TRUE(table.Append({1000 + second * kRate * 4, 4, 1, 1, true, 0}, kRate));
  EXPECT_EQ(table.size(), 3600 * kRate);
  EXPECT_EQ(table.Durations().Runs().size(), 1u);
  EXPECT_EQ(table.Sizes().Runs().size(), 1u);
  EXPECT_EQ(table.SyncRuns().size(), 1u);
  EXPECT_EQ(table.ChunkOffsets().size(), 1u);
  EXPECT_EQ(table.ChunkRuns().size(), 1u);
  EXPECT_TRUE(table.CompositionOffsets().Runs().empty());
  EXPECT_EQ(table.FileOffsetOf(table.size() - 1), 1000 + (table.size() - 1) * 4);
  EXPECT_EQ(table.SampleAt(int64_t(kRate) * 1800 + 5), int64_t(kRate) * 1800 + 5);
  // Past the 32-bit sample numbers of the file's tables, nothing is added.
  EXPECT_FALSE(table.Append({0, 4, 1, 1, true, 0}, SampleTable::kMaxSamples));
  EXPECT_EQ(table.size(), 3600 * kRate);
}

}  // namespace
}  // namespace qtl
