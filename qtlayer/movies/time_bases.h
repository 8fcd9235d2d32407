// Time bases: a current time in some scale and a rate. Nothing advances a time base on its
// own (the library has no clock); its time moves only when it is set.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

TimeValue QTL_CALL GetTimeBaseTime(TimeBase tb, TimeScale s, TimeRecord* tr) noexcept;
void QTL_CALL SetTimeBaseTime(TimeBase tb, const TimeRecord* tr) noexcept;
void QTL_CALL SetTimeBaseValue(TimeBase tb, TimeValue t, TimeScale s) noexcept;
Fixed QTL_CALL GetTimeBaseRate(TimeBase tb) noexcept;
void QTL_CALL SetTimeBaseRate(TimeBase tb, Fixed r) noexcept;
TimeBase QTL_CALL NewTimeBase() noexcept;
void QTL_CALL DisposeTimeBase(TimeBase tb) noexcept;

// For the library's own use.
int64_t TimeBaseValueIn(const QTLTimeBase& tb, TimeScale scale) noexcept;  // rounded down
void SetTimeBaseTo(QTLTimeBase& tb, int64_t value, TimeScale scale) noexcept;
int64_t TimeRecordValue(const TimeRecord& record) noexcept;
TimeRecord MakeTimeRecord(int64_t value, TimeScale scale, TimeBase base) noexcept;

}  // namespace qtl
