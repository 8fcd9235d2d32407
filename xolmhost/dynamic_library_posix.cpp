// POSIX side of dynamic_library.h: the dynamic loader.
#include "xolmhost/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace xolmhost {

const char kPluginSuffix[] = ".so";
const char kMediaLibraryFile[] = "libqtlayer.so";

void* OpenLibrary(const std::string& path, std::string& error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) error = dlerror();
  return library;
}

void* LoadedLibrary(const char* fileName) {
  void* loaded = dlopen(fileName, RTLD_NOW | RTLD_NOLOAD);
  if (loaded) dlclose(loaded);  // the process still holds its own reference
  return loaded;
}

void CloseLibrary(void* library) { dlclose(library); }

void* LibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

std::string PrivateCopyOf(const std::string& path) {
  std::string pattern = (std::filesystem::temp_directory_path() / "xolmplugin-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return {};
  close(fd);
  std::error_code ec;
  std::filesystem::copy_file(path, pattern, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) return pattern;
  std::filesystem::remove(pattern, ec);
  return {};
}

}  // namespace xolmhost
