// The media library's file records (FSSpec) of host FolderItems.
#pragma once

#include "host/values.h"
#include "qtlayer/dispatch.h"

namespace kinetar {

// The media library's specification of the item's path; false for an item without a path or
// a path the library refuses (a missing folder, for one).
bool SpecOfFolderItem(xolm::ObjectRef item, FSSpec& spec) noexcept;

}  // namespace kinetar
