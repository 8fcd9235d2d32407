#include "qtlayer/movies/edit_lists.h"

#include <algorithm>

#include "qtlayer/movies/sample_index.h"

namespace qtl {

int64_t TrackLengthOf(int64_t mediaDuration, uint32_t mediaScale, uint32_t movieScale,
                      int32_t rate) {
  if (rate <= 0 || mediaScale == 0) return 0;
  if (rate == 0x10000) return RescaleTime(mediaDuration, mediaScale, movieScale, Rounding::nearest);
  const long double length = static_cast<long double>(mediaDuration) * movieScale * 0x10000 /
                             (static_cast<long double>(mediaScale) * rate);
  return static_cast<int64_t>(length + 0.5L);
}

void MaterializeEdits(Track& track, int64_t mediaDuration, uint32_t movieScale) {
  if (!track.edits.empty() || mediaDuration <= 0) return;
  const int64_t length = RescaleTime(mediaDuration, track.media.timeScale, movieScale, Rounding::nearest);
  if (length > 0) track.edits.push_back({length, 0, 0x10000});
}

int64_t EditsDuration(const std::vector<Edit>& edits) {
  int64_t total = 0;
  for (const Edit& edit : edits) total += std::max<int64_t>(edit.trackDuration, 0);
  return total;
}

size_t SplitEditsAt(Track& track, int64_t t, uint32_t movieScale) {
  std::vector<Edit>& edits = track.edits;
  int64_t start = 0;
  for (size_t i = 0; i < edits.size(); ++i) {
    const int64_t length = std::max<int64_t>(edits[i].trackDuration, 0);
    if (t == start) return i;
    if (t < start + length) {
      Edit tail = edits[i];
      const int64_t head = t - start;
      edits[i].trackDuration = head;
      tail.trackDuration = length - head;
      if (tail.mediaTime >= 0 && movieScale != 0) {
        // Media units per movie unit at this edit's rate.
        const long double mediaPerTrack = static_cast<long double>(track.media.timeScale) *
                                          tail.mediaRate / (static_cast<long double>(movieScale) * 0x10000);
        tail.mediaTime += static_cast<int64_t>(head * mediaPerTrack);
      }
      edits.insert(edits.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
      return i + 1;
    }
    start += length;
  }
  if (t > start) edits.push_back({t - start, -1, 0x10000});
  return edits.size();
}

void NormalizeEdits(std::vector<Edit>& edits) {
  std::vector<Edit> kept;
  kept.reserve(edits.size());
  for (const Edit& edit : edits) {
    if (edit.trackDuration <= 0) continue;
    if (edit.mediaTime < 0 && !kept.empty() && kept.back().mediaTime < 0) {
      kept.back().trackDuration += edit.trackDuration;
      continue;
    }
    kept.push_back(edit);
    if (kept.back().mediaTime < 0) kept.back().mediaTime = -1;
  }
  while (!kept.empty() && kept.back().mediaTime < 0) kept.pop_back();
  // An empty list would mean "the whole media": a track whose every edit went shows nothing,
  // which one empty edit of no length says.
  if (kept.empty() && !edits.empty()) kept.push_back({0, -1, 0x10000});
  edits = std::move(kept);
}

}  // namespace qtl
