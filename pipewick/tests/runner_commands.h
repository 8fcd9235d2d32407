// Command lines in the platform's interpreter for the runner tests that every platform shares;
// each platform's runner test defines them.
#pragma once

#include <string>

namespace pipewick::testing {

// Writes `text`, pauses for a fifth of a second, then writes `text` again.
std::string TextTwiceWithAPauseCommand(const std::string& text);

}  // namespace pipewick::testing
