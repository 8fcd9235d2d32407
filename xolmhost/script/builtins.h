// The script language's own functions: string functions in character (UTF-8) and byte (…B)
// forms, RTrim, number conversions, EncodeHex/DecodeHex for binary data, Microseconds, and
// TargetWindows.
#pragma once

#include <string_view>
#include <vector>

#include "xolmhost/host.h"

namespace xolmhost::script {

bool IsBuiltin(std::string_view name);

// Throws ScriptError (without a line) for a wrong argument count, type or value.
Value CallBuiltin(std::string_view name, const std::vector<Value>& args);

}  // namespace xolmhost::script
