// The two places where kinetar meets the operating system: finding and binding the media
// library, and the debugger-output line. One implementation file per platform
// (platform_posix.cpp here).
#pragma once

namespace kinetar {

// The three entry points the media library exports, in the order they are taken.
struct MediaEntries {
  void* callComponentFunctionWithStorage = nullptr;
  void* callComponent = nullptr;
  void* dispatcher = nullptr;
};

// Loads the media library and takes its three entry points, stopping at the first that is
// missing. When a copy of the library is already loaded in the process, that same file is
// loaded again by its full path; otherwise it is loaded from the directory holding this
// plug-in. True when all three were bound: the library then stays loaded for the life of the
// process. False leaves nothing loaded.
bool LoadMediaLibrary(MediaEntries& entries) noexcept;

// Releases a library that LoadMediaLibrary bound but the caller could not use (a dispatch
// table of the wrong version).
void UnloadMediaLibrary() noexcept;

// Writes one line of diagnostic text where a debugger would see it (standard error here).
void DebuggerOutput(const char* text) noexcept;

}  // namespace kinetar
