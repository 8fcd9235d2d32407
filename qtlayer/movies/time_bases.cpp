#include "qtlayer/movies/time_bases.h"

#include <new>
#include <unordered_set>

#include "qtlayer/core/errors.h"
#include "qtlayer/movies/movies.h"
#include "qtlayer/movies/objects.h"
#include "qtlayer/core/time_scales.h"

namespace qtl {
namespace {

// Time bases belong to movies; a null one is the only invalid value a caller can hand in
// without first disposing of its movie.
QTLTimeBase* TimeBaseOf(TimeBase tb) noexcept {
  if (tb == nullptr) SetMoviesError(paramErr);
  else SetMoviesError(noErr);
  return tb;
}

// The time bases made by NewTimeBase, the only ones DisposeTimeBase frees.
std::unordered_set<QTLTimeBase*>& OwnTimeBases() {
  static std::unordered_set<QTLTimeBase*> made;
  return made;
}

}  // namespace

int64_t TimeBaseValueIn(const QTLTimeBase& tb, TimeScale scale) noexcept {
  if (tb.scale <= 0 || scale <= 0) return 0;
  return RescaleTime(tb.value, static_cast<uint32_t>(tb.scale), static_cast<uint32_t>(scale),
                     Rounding::down);
}

void SetTimeBaseTo(QTLTimeBase& tb, int64_t value, TimeScale scale) noexcept {
  if (scale <= 0) return;
  tb.value = value;
  tb.scale = scale;
}

int64_t TimeRecordValue(const TimeRecord& record) noexcept {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(record.value.hi)) << 32) |
                              record.value.lo);
}

TimeRecord MakeTimeRecord(int64_t value, TimeScale scale, TimeBase base) noexcept {
  TimeRecord record{};
  record.value.lo = static_cast<uint32_t>(static_cast<uint64_t>(value));
  record.value.hi = static_cast<int32_t>(static_cast<uint64_t>(value) >> 32);
  record.scale = scale;
  record.base = base;
  return record;
}

TimeValue GetTimeBaseTime(TimeBase tb, TimeScale s, TimeRecord* tr) noexcept {
  const QTLTimeBase* base = TimeBaseOf(tb);
  if (base == nullptr) return 0;
  if (s <= 0) s = base->scale;
  const int64_t value = TimeBaseValueIn(*base, s);
  if (tr != nullptr) *tr = MakeTimeRecord(value, s, tb);
  return ClampToInt32(value);
}

void SetTimeBaseTime(TimeBase tb, const TimeRecord* tr) noexcept {
  QTLTimeBase* base = TimeBaseOf(tb);
  if (base == nullptr) return;
  if (tr == nullptr || tr->scale <= 0) {
    SetMoviesError(paramErr);
    return;
  }
  SetTimeBaseTo(*base, TimeRecordValue(*tr), tr->scale);
}

void SetTimeBaseValue(TimeBase tb, TimeValue t, TimeScale s) noexcept {
  QTLTimeBase* base = TimeBaseOf(tb);
  if (base == nullptr) return;
  if (s <= 0) {
    SetMoviesError(paramErr);
    return;
  }
  SetTimeBaseTo(*base, t, s);
}

Fixed GetTimeBaseRate(TimeBase tb) noexcept {
  const QTLTimeBase* base = TimeBaseOf(tb);
  return base != nullptr ? base->rate : 0;
}

void SetTimeBaseRate(TimeBase tb, Fixed r) noexcept {
  if (QTLTimeBase* base = TimeBaseOf(tb)) base->rate = r;
}

TimeBase NewTimeBase() noexcept {
  auto* tb = new (std::nothrow) QTLTimeBase;
  bool registered = false;
  if (tb != nullptr) {
    try {
      OwnTimeBases().insert(tb);
      registered = true;
    } catch (...) {
    }
  }
  if (!registered) {
    delete tb;
    SetMoviesError(memFullErr);
    return nullptr;
  }
  SetMoviesError(noErr);
  return tb;
}

void DisposeTimeBase(TimeBase tb) noexcept {
  if (OwnTimeBases().erase(tb) == 0) {
    SetMoviesError(paramErr);
    return;
  }
  delete tb;
  SetMoviesError(noErr);
}

}  // namespace qtl
