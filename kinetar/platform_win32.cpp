// Windows side of platform.h: qtlayer.dll through the module loader, diagnostics to the
// debugger output.
#include "kinetar/platform.h"

#include <windows.h>

#include <string>

namespace kinetar {
namespace {

constexpr char kLibraryName[] = "qtlayer.dll";

// The module LoadMediaLibrary keeps; null while nothing is bound.
HMODULE boundLibrary = nullptr;

// Full path of a module's file, or "" when it cannot be had in MAX_PATH characters.
std::string ModulePath(HMODULE module) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(path, length);
}

// The library's path beside this plug-in's own file.
std::string BesideThisPlugin() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&LoadMediaLibrary), &self))
    return {};
  std::string path = ModulePath(self);
  const size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return {};
  path.erase(separator + 1);
  return path + kLibraryName;
}

}  // namespace

bool LoadMediaLibrary(MediaEntries& entries) noexcept {
  try {
    // A copy the process already has is loaded again by its full path, so that the one file
    // is used; otherwise the copy beside this plug-in, never one found along the search path.
    HMODULE loaded = GetModuleHandleA(kLibraryName);
    const std::string path = loaded ? ModulePath(loaded) : BesideThisPlugin();
    if (path.empty()) return false;
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr) return false;
    MediaEntries found;
    if ((found.callComponentFunctionWithStorage =
             reinterpret_cast<void*>(GetProcAddress(library, "_CallComponentFunctionWithStorage"))) &&
        (found.callComponent = reinterpret_cast<void*>(GetProcAddress(library, "_CallComponent"))) &&
        (found.dispatcher = reinterpret_cast<void*>(GetProcAddress(library, "theQuickTimeDispatcher")))) {
      boundLibrary = library;
      entries = found;
      return true;
    }
    FreeLibrary(library);
    return false;
  } catch (...) {
    return false;
  }
}

void UnloadMediaLibrary() noexcept {
  if (boundLibrary != nullptr) FreeLibrary(boundLibrary);
  boundLibrary = nullptr;
}

void DebuggerOutput(const char* text) noexcept { OutputDebugStringA(text); }

}  // namespace kinetar
