// The BinaryStream host class: a script's byte-level reading and writing of a file, from
// FolderItem.CreateBinaryFile and FolderItem.OpenAsBinaryFile.
#pragma once

namespace xolmhost {

class Host;

// Registers the class with its members and the two FolderItem methods that make streams.
void InstallBinaryStream(Host& host);

}  // namespace xolmhost
