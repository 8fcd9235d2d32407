// A plug-in that makes a string while it registers and forgets it: `xolmhost inspect` must not
// pass it.
#include "host/plugin_main.h"
#include "host/services.h"

void xolm::RegisterDeliverable() { host::XOLMBuildString("forgotten", 9); }
