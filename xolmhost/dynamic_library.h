// The host's use of the platform's loader: plug-ins and the media library are opened, their
// entry points taken by name. One implementation per platform (dynamic_library_posix.cpp,
// dynamic_library_win32.cpp).
#pragma once

#include <string>

namespace xolmhost {

// File name endings and names as the platform has them.
extern const char kPluginSuffix[];     // ".so" or ".dll"
extern const char kMediaLibraryFile[];  // "libqtlayer.so" or "qtlayer.dll"

// Loads the library at `path` with all its symbols bound; null with `error` set on failure.
void* OpenLibrary(const std::string& path, std::string& error);

// The library of that file name that the process already has, or null. Gives no reference of
// its own to release.
void* LoadedLibrary(const char* fileName);

// Releases one reference taken by OpenLibrary.
void CloseLibrary(void* library);

// The address of an exported name, or null.
void* LibrarySymbol(void* library, const char* name);

// A copy of the file at `path` under a new unique name in the temporary directory (a private
// copy of a plug-in); "" when none can be made.
std::string PrivateCopyOf(const std::string& path);

}  // namespace xolmhost
