// `xolmhost run [--plugins DIR] [--plugin FILE]... SCRIPT.bas|-`: loads the plug-ins, runs the
// script, and exits 0; 1 after a parse or run-time error (SCRIPT.bas:LINE: message on standard
// error); 2 when the host's reference accounting is not clean at the end.
#pragma once

#include <string>

namespace xolmhost {

// argv[1] is "run".
int RunScript(int argc, char** argv);

// Puts the standard streams in the platform's binary form, so that a script's output is the
// same bytes everywhere.
void UseBinaryStandardStreams();

// Directory of the running executable, or "" when it cannot be told.
std::string ExecutableDirectory();

}  // namespace xolmhost
