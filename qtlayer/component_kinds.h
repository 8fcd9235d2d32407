// Every kind of component the library offers, by type and subtype: the standard sound settings
// dialog, the standard image compression dialog and one graphics exporter per image format.
// Opening one makes a live instance (core/components.h) with its kind's initial state.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

// A subtype of 0 takes the first component of the type; null (GetMoviesError cantFindHandler)
// when there is none.
ComponentInstance QTL_CALL OpenDefaultComponent(OSType componentType, OSType componentSubType) noexcept;
// The same with the result as a code; *ci is null when it is not noErr.
OSErr QTL_CALL OpenADefaultComponent(OSType componentType, OSType componentSubType,
                                     ComponentInstance* ci) noexcept;

}  // namespace qtl
