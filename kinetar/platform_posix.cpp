// POSIX side of platform.h: the media library through the dynamic loader, diagnostics to
// standard error.
#include "kinetar/platform.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace kinetar {
namespace {

constexpr char kLibraryName[] = "libqtlayer.so";

// The handle LoadMediaLibrary keeps; null while nothing is bound.
void* boundLibrary = nullptr;

// Full path of the copy of the library that the process already has, or "" when it has none.
std::string LoadedLibraryPath() {
  void* loaded = dlopen(kLibraryName, RTLD_LAZY | RTLD_NOLOAD);
  if (loaded == nullptr) return {};
  std::string path;
  // Any symbol of the library names its file; the dispatcher is the one every copy has.
  if (void* symbol = dlsym(loaded, "theQuickTimeDispatcher")) {
    Dl_info info{};
    if (dladdr(symbol, &info) != 0 && info.dli_fname != nullptr) path = info.dli_fname;
  }
  dlclose(loaded);  // drops the reference RTLD_NOLOAD added
  return path;
}

// The library's path beside this plug-in's own file.
std::string BesideThisPlugin() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LoadMediaLibrary), &info) == 0 || info.dli_fname == nullptr)
    return kLibraryName;
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  path.erase(slash == std::string::npos ? 0 : slash + 1);
  return path + kLibraryName;
}

}  // namespace

bool LoadMediaLibrary(MediaEntries& entries) noexcept {
  try {
    std::string path = LoadedLibraryPath();
    if (path.empty()) path = BesideThisPlugin();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    MediaEntries found;
    if ((found.callComponentFunctionWithStorage = dlsym(library, "_CallComponentFunctionWithStorage")) &&
        (found.callComponent = dlsym(library, "_CallComponent")) &&
        (found.dispatcher = dlsym(library, "theQuickTimeDispatcher"))) {
      boundLibrary = library;
      entries = found;
      return true;
    }
    dlclose(library);
    return false;
  } catch (...) {
    return false;
  }
}

void UnloadMediaLibrary() noexcept {
  if (boundLibrary != nullptr) dlclose(boundLibrary);
  boundLibrary = nullptr;
}

void DebuggerOutput(const char* text) noexcept {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

}  // namespace kinetar
