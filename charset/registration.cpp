// charset's surface, registered in this order: the global string functions, the MemoryBlock
// extension, then the FastString class.
#include "charset/fast_string.h"
#include "host/plugin_main.h"

void xolm::RegisterDeliverable() {
  host::PluginRegisterClass(&charset::kFastStringClass);
}
