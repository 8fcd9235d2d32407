// Windows side of dynamic_library.h: the module loader.
#include "xolmhost/dynamic_library.h"

#include <windows.h>

namespace xolmhost {

const char kPluginSuffix[] = ".dll";
const char kMediaLibraryFile[] = "qtlayer.dll";

void* OpenLibrary(const std::string& path, std::string& error) {
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) error = "LoadLibraryA failed with error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(library);
}

void* LoadedLibrary(const char* fileName) { return reinterpret_cast<void*>(GetModuleHandleA(fileName)); }

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

void* LibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string PrivateCopyOf(const std::string& path) {
  char directory[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof directory, directory);
  if (length == 0 || length > MAX_PATH) return {};
  char name[MAX_PATH + 1];
  if (GetTempFileNameA(directory, "xpl", 0, name) == 0) return {};
  if (CopyFileA(path.c_str(), name, FALSE)) return name;
  DeleteFileA(name);
  return {};
}

}  // namespace xolmhost
