// `xolmhost run [--plugins DIR] [--plugin FILE]... SCRIPT.bas|-`: loads the plug-ins, runs the
// script, and exits 0; 1 after a parse or run-time error (SCRIPT.bas:LINE: message on standard
// error); 2 when the host's reference accounting is not clean at the end.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace xolmhost {

// argv[1] is "run".
int RunScript(int argc, char** argv);

// Puts the standard streams in the platform's binary form, so that a script's output is the
// same bytes everywhere.
void UseBinaryStandardStreams();

// Shows what plug-ins write for a debugger on standard error, as a debugger would show it (on
// POSIX they write it there themselves; on Windows it is taken from OutputDebugStringA), and
// makes a write past the process's file-size limit fail with an error instead of ending the
// process, so that the plug-in sees the failure and reports it.
void ShowPluginDiagnostics();

// Directory of the running executable, or "" when it cannot be told.
std::string ExecutableDirectory();

// The file status of a script path, devices included: Windows' device names (NUL, CON ...) are
// no files to std::filesystem, but a script named so is a device all the same.
std::filesystem::file_status ScriptPathStatus(const std::string& path, std::error_code& ec);

}  // namespace xolmhost
