// The host's MemoryBlock class itself; its language members are in memory_block_members.h.
#pragma once

namespace xolmhost {

class Host;

void InstallMemoryBlock(Host& host);

}  // namespace xolmhost
