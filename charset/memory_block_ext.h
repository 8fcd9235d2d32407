// Members that charset adds to the host's MemoryBlock class: byte searches over the whole block,
// typed reads and writes at an offset, strings in and out, copies, and the block's address.
#pragma once

namespace xolm::charset {

// Registers the class extension record (2 properties, 21 methods) with one
// PluginRegisterClassExtension call. Called after the global methods, before the class.
void RegisterMemoryBlockExtension();

}  // namespace xolm::charset
