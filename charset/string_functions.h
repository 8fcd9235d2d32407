// The global string functions of charset: byte searches with explicit bounds over host strings,
// a fast replace-all, a section comparison, strings of one repeated byte, single-byte access and
// conversions between strings, integers, colours, addresses and MemoryBlock views.
#pragma once

#include "host/values.h"

namespace xolm::charset {

// Registers the 21 global methods, one PluginRegisterMethod call each, in their fixed order.
// Called by charset's registration before the MemoryBlock extension and the FastString class.
void RegisterStringFunctions();

// A new MemoryBlock (owned by the caller) viewing the bytes of `s` in place, sized to its
// length; nil when the host gives no block. The block holds no reference to `s`: the caller
// keeps the string alive while it uses the view.
ObjectRef NewBlockViewOfString(StringRef s);

}  // namespace xolm::charset
