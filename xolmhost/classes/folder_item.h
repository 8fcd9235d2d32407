// The FolderItem host class: an object that names one native path. Scripts reach it through
// GetFolderItem and its members; plug-ins reach its path only through the host service
// XOLMpathFromFolderItem.
#pragma once

#include <string>

namespace xolmhost {

class Host;
class Object;

// Registers the class, its members, the GetFolderItem global and the path service.
void InstallFolderItem(Host& host);

// The item's absolute path, or "" for an object made without one (New FolderItem).
std::string FolderItemPath(const Object& item);

}  // namespace xolmhost
