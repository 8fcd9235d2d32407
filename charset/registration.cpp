// charset's surface, registered in this order: the global string functions, the MemoryBlock
// extension, then the FastString class.
#include "charset/fast_string.h"
#include "charset/memory_block_ext.h"
#include "charset/string_functions.h"
#include "host/plugin_main.h"

void xolm::RegisterDeliverable() {
  charset::RegisterStringFunctions();
  charset::RegisterMemoryBlockExtension();
  host::PluginRegisterClass(&charset::kFastStringClass);
}
