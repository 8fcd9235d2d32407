// The members the host language gives its MemoryBlock class: the sized constructor, Size and the
// assignable Byte(offset). Plug-in extensions add their own members beside these.
#pragma once

namespace xolmhost {

class Host;

void InstallMemoryBlockMembers(Host& host);

}  // namespace xolmhost
