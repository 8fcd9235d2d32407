#include "kinetar/folder_item_files.h"

#include "host/services.h"
#include "kinetar/quicktime.h"

namespace kinetar {

bool SpecOfFolderItem(xolm::ObjectRef item, FSSpec& spec) noexcept {
  if (item == nullptr) return false;
  // The path string belongs to the item: it is read here and not released.
  const char* path = xolm::host::StringGetCString(xolm::host::XOLMpathFromFolderItem(item));
  if (path == nullptr) return false;
  return qt::NativePathNameToFSSpec(path, &spec, 0) == noErr;
}

}  // namespace kinetar
