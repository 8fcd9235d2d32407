// Parses a script into its tree. The host is consulted for the names it knows (classes as
// types, global methods), so that an unknown name is reported with its line before anything runs.
#pragma once

#include <string_view>

#include "xolmhost/script/ast.h"

namespace xolmhost {
class Host;
}

namespace xolmhost::script {

// Throws ScriptError (lexer.h) with the line of the first fault.
Program Parse(std::string_view source, const Host& host);

}  // namespace xolmhost::script
